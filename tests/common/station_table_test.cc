/*
 * Checks the table of stations in both directions: rows become tab-separated text under chosen
 * columns, and such text becomes rows again. Reading joins relative file paths to the folder of
 * the table, so the tests expect full paths or strip that folder before writing back. The reader
 * is handed the text itself, and the table's path serves to resolve files and to name the place in
 * messages. Refusals arrive as run_error and are compared word for word.
 */
#include "common/station_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/run_error.h"

namespace {

using common::station_column;
using common::station_row;

// The fields of a row as a test compares them.
std::vector<std::string> fields_of(const station_row& s) {
  // The mark after the code tells a character code (c) from an integer one (i), and the line
  // number comes last. Flat strings let one compare cover the row and print both sides when it
  // fails.
  return {s.code,   s.code_in_char ? "c" : "i", s.series.string(), s.quantiles.string(), s.bootstrap.string(),
          s.name,   s.lon,                      s.lat,             s.reference,          s.window,
          s.group,  std::to_string(s.line)};
}

TEST(StationTableFormat, RowsWrittenAreReadBackFromTheTablesFolder) {
  station_row kar;
  kar.code = "KAR";
  kar.series = "KAR/series.txt";
  kar.quantiles = "KAR/quantiles_1991-2020.txt";
  kar.name = "Karlsruhe";
  kar.lon = "8.3";
  kar.lat = "49.0";
  kar.reference = "1991-2020";
  kar.window = "15";
  kar.group = "upper rhine";
  station_row potsdam;
  // The leading zero must survive although the code counts as an integer: it comes back as
  // "010379" with the mark i.
  potsdam.code = "010379";
  potsdam.series = "10379/series.txt";
  // This path leaves the table's folder: /net joined with ../q/10379.txt is expected as
  // /q/10379.txt, with the dots resolved.
  potsdam.quantiles = "../q/10379.txt";
  potsdam.bootstrap = "10379/boot.txt";
  // Fields left empty are still written, so the second row ends in six tabs and each row has as
  // many fields as the header.
  const std::string text = common::station_table_text(common::all_station_columns, {kar, potsdam});
  EXPECT_EQ(text,
            "code\tseries\tquantiles\tbootstrap\tname\tlon\tlat\treference\twindow\tgroup\n"
            "KAR\tKAR/series.txt\tKAR/quantiles_1991-2020.txt\t\tKarlsruhe\t8.3\t49.0\t1991-2020\t15\tupper rhine\n"
            "010379\t10379/series.txt\t../q/10379.txt\t10379/boot.txt\t\t\t\t\t\t\n");

  const std::vector<station_row> read = common::read_station_table_text(text, "/net/stations.tsv");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(fields_of(read[0]), (std::vector<std::string>{"KAR", "c", "/net/KAR/series.txt",
                                                          "/net/KAR/quantiles_1991-2020.txt", "", "Karlsruhe", "8.3",
                                                          "49.0", "1991-2020", "15", "upper rhine", "2"}));
  EXPECT_EQ(fields_of(read[1]), (std::vector<std::string>{"010379", "i", "/net/10379/series.txt", "/q/10379.txt",
                                                          "/net/10379/boot.txt", "", "", "", "", "", "", "3"}));
}

TEST(StationTableFormat, ATableReadIsWrittenBackWithItsColumns) {
  // Columns in another order, comments, blank lines and blanks around fields
  // are the reader's to pass over; what it keeps writes back the same.
  const std::string text =
      "# a network\n"
      "series\tcode \tquantiles\tlat\tlon\n"
      "\n"
      "a/series.txt\t10147\ta/q.txt\t53.6\t10.0\n"
      "b/series.txt\t ABC\tb/q.txt\t-1.5\t0\n";
  const std::vector<station_row> read = common::read_station_table_text(text, "/net/stations.tsv");
  std::vector<station_row> relative = read;
  for (station_row& s : relative) {
    // The reader has put /net in front of the paths, and taking it off restores what the table
    // held. This works on the path text alone, so no such folder has to exist.
    s.series = s.series.lexically_relative("/net");
    s.quantiles = s.quantiles.lexically_relative("/net");
  }
  // The reader returns rows and not the order of their columns, so the order of the header above
  // is given here again for the writer.
  const std::vector<station_column> columns{station_column::series, station_column::code, station_column::quantiles,
                                            station_column::lat, station_column::lon};
  // The comment, the empty line and the blanks around "code" and "ABC" are gone. Coordinates are
  // kept as text, so "10.0" does not shrink to "10".
  EXPECT_EQ(common::station_table_text(columns, relative),
            "series\tcode\tquantiles\tlat\tlon\n"
            "a/series.txt\t10147\ta/q.txt\t53.6\t10.0\n"
            "b/series.txt\tABC\tb/q.txt\t-1.5\t0\n");
}

TEST(StationTableFormat, ColumnsAreListedFromTheirNames) {
  EXPECT_EQ(common::station_columns_text(),
            "code, series, quantiles and optionally bootstrap, name, lon, lat, reference, window and group");
  // With true the list stops at the columns a table must have.
  EXPECT_EQ(common::station_columns_text(true), "code, series and quantiles");
}

TEST(StationTableFormat, RefusalsNameTheTableAndLine) {
  struct row {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::string header = "code\tseries\tquantiles\n";
  const std::vector<row> rows = {
      {"unknown column", "code\tseries\tquantiles\theight\n",
       "/t/s.tsv, line 1: unknown column 'height' in the header; the columns are code, series, quantiles and "
       "optionally bootstrap, name, lon, lat, reference, window and group"},
      {"required column missing", "code\tseries\n", "/t/s.tsv, line 1: the header names no column 'quantiles'"},
      {"no header", "# only a comment\n", "/t/s.tsv: no header line naming the columns code, series and quantiles"},
      {"no series file", header + "1\t\tq\n", "/t/s.tsv, line 2: the station 1 has no series file"},
      {"one station twice", header + "10147\ts\tq\n010147\ts\tq\n",
       "/t/s.tsv, line 3: the code 010147 is the station 10147 of line 2 (integer codes are one station when their "
       "numbers are equal)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    try {
      common::read_station_table_text(r.text, "/t/s.tsv");
      // Reaching this line means nothing was thrown. The failure is recorded without leaving the
      // test, so the other rows still run.
      ADD_FAILURE() << "the table was read";
    } catch (const common::run_error& problem) {
      EXPECT_EQ(std::string(problem.what()), r.message);
    }
  }
}

TEST(StationTableFormat, TheReadersCheckComesBeforeTheDuplicateCheck) {
  // A check that refuses line 3 is what the message names, not the code
  // given twice on the same line.
  const std::string text = "code\tseries\tquantiles\n1\ts\tq\n1\ts\tbad\n";
  try {
    common::read_station_table_text(text, "/t/s.tsv", [](const station_row& s, const std::string& where) {
      if (s.quantiles.filename() == "bad") throw common::run_error(where + ": bad quantiles");
    });
    ADD_FAILURE() << "the table was read";
  } catch (const common::run_error& problem) {
    EXPECT_EQ(std::string(problem.what()), "/t/s.tsv, line 3: bad quantiles");
  }
}

}  // namespace
