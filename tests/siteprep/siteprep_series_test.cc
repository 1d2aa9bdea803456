// siteprep series end to end: CSV tables as users and pandas write them, the
// files it writes byte for byte, the refusals, and dithering.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/test_support.h"

namespace tests {
namespace {

// Only the pandas comparison at the end starts this interpreter; the other tests run the siteprep
// program directly.
const char* const python = "/usr/bin/python3";

// The scratch directory is handed over with each run, and the tests name files relative to it:
// "obs.csv" in the arguments is the file that dir.write("obs.csv", ...) made, and "prep" appears
// beside it.
program_result run_siteprep(const std::vector<std::string>& arguments, const scratch_dir& dir) {
  return run_program(SITEPREP_PATH, "", dir.path(), {.arguments = arguments});
}

// The two rows cover both kinds of code, an integer and three characters. The comma in "Linden,
// Berg" is plain text in this tab-separated table, but a comma-separated CSV has to quote the
// name.
constexpr const char* two_stations_meta =
    "name\tcode\tlon\tlat\n"
    "Frankfurt\t10637\t8.6\t50.05\n"
    "Linden, Berg\tLIN\t14.12\t52.21\n";

TEST(SiteprepSeries, WritesEachStationInTimeOrderAndTheTable) {
  scratch_dir dir;
  dir.write("meta.tsv", two_stations_meta);
  // The rows are out of time order and mix the accepted forms of time. An offset is turned into
  // UTC: 06:00+01:00 becomes hour 5, and 22:00-03:00 on 31 December becomes hour 1 of 1 January. A
  // time without an offset is taken as UTC. The empty field and N/A both count as missing.
  dir.write("obs.csv",
            "\"station\",\"time\",\"t2m\"\r\n"
            "Frankfurt,2012-01-02 06:00:00,2.25\r\n"
            "Frankfurt,2012-01-01T06:00+01:00,1.5\r\n"
            "\"Linden, Berg\",2012-01-01T00:00Z,-0.5\r\n"
            "Frankfurt,2012-01-01,\r\n"
            "Frankfurt,2011-12-31T23:00-02:00,N/A\r\n"
            "\"Linden, Berg\",2011-12-31T22:00-03:00,+7\r\n"
            "Frankfurt,2012-01-02 06:00:00,2.250\r\n"
            "Frankfurt,2012-01-03,4e0\r\n");
  // The hour given here applies only to dates without a time, so 2012-01-03 lands at 12 UTC while
  // the rows with a clock time keep theirs.
  const program_result run = run_siteprep({"series", "--csv", "obs.csv", "--meta", "meta.tsv", "--out", "prep",
                                           "--value", "t2m", "--station", "station", "--hour", "12"},
                                          dir);
  ASSERT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(run.err, "");
  // Frankfurt has six rows: two are missing, and the 2.250 that repeats 2.25 at the same hour is
  // counted neither as a value nor as missing, which leaves 3. The N/A row falls at 01 UTC on 1
  // January, yet the range starts at 05, so the range runs over kept values only.
  EXPECT_EQ(run.out,
            "10637 Frankfurt: 3 values, 2 missing skipped, 2012-01-01 05 UTC to 2012-01-03 12 UTC\n"
            "LIN Linden, Berg: 2 values, 0 missing skipped, 2012-01-01 00 UTC to 2012-01-01 01 UTC\n");
  // Values are copied as given; a second row with the same value is dropped.
  EXPECT_EQ(dir.read("prep/10637/series.txt"),
            "2012 1 1 5 1.5\n"
            "2012 1 2 6 2.25\n"
            "2012 1 3 12 4e0\n");
  // The leading plus is the one thing dropped from the text of a number here: +7 is written as 7,
  // while 4e0 above keeps its exponent.
  EXPECT_EQ(dir.read("prep/LIN/series.txt"),
            "2012 1 1 0 -0.5\n"
            "2012 1 1 1 7\n");
  // The paths in the last column are relative to the folder of the table, not to the directory
  // siteprep runs in, so they do not contain "prep".
  EXPECT_EQ(dir.read("prep/stations.tsv"),
            "code\tname\tlon\tlat\tseries\n"
            "10637\tFrankfurt\t8.6\t50.05\t10637/series.txt\n"
            "LIN\tLinden, Berg\t14.12\t52.21\tLIN/series.txt\n");
}

// A table that siteprep quantiles (or its user) added columns to is written
// anew for the new series, and the run says which columns it drops.
TEST(SiteprepSeries, ARerunSaysWhichColumnsOfTheEarlierTableItDrops) {
  scratch_dir dir;
  dir.write("meta.tsv", "name\tcode\tlon\tlat\nFrankfurt\t10637\t8.6\t50.05\n");
  dir.write("obs.csv", "station,time,t2m\nFrankfurt,2012-01-01T06:00Z,1.5\n");
  // No --time is given, so the column called "time" is used by default.
  const std::vector<std::string> series{"series", "--csv",   "obs.csv", "--meta",    "meta.tsv", "--out",
                                        "prep",   "--value", "t2m",     "--station", "station"};
  const std::string table = "code\tname\tlon\tlat\tseries\n10637\tFrankfurt\t8.6\t50.05\t10637/series.txt\n";
  // The first case finds exactly the table that the rerun writes, which must pass in silence. The
  // second has four columns more, and the warning has to list them in the order of the header, the
  // user's own "note" included.
  const struct {
    std::string before;  // the table the rerun finds
    std::string err;
  } cases[] = {
      {table, ""},
      {"code\tname\tlon\tlat\tseries\tquantiles\treference\twindow\tnote\n"
       "10637\tFrankfurt\t8.6\t50.05\t10637/series.txt\t10637/quantiles_2001-2001.txt\t2001-2001\t15\tmoved\n",
       "siteprep: warning: prep/stations.tsv is written anew without its columns quantiles, reference, window, "
       "note; run siteprep quantiles again for the new series\n"},
  };
  // Both cases work in the same directory, so the table is put back to its earlier state before
  // each run; without that the second run would find the plain table the first one left and have
  // nothing to warn about.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    dir.write("prep/stations.tsv", c.before);
    const program_result run = run_siteprep(series, dir);
    ASSERT_EQ(run.exit_status, 0) << describe(run);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(dir.read("prep/stations.tsv"), table);
  }
}

TEST(SiteprepSeries, SeparateDateColumnsDecimalCommaMissingCodeAndUnits) {
  scratch_dir dir;
  dir.write("meta.tsv", "name\tcode\tlon\tlat\nhere\t42\t-3.5\t40\n");
  // There is no station column, so every row belongs to the one station of the META table. The
  // rows also try a leap day that exists, 29 February 2012, and a number with blanks around it,
  // which are trimmed.
  dir.write("werte.csv",
            "jahr;monat;tag;stunde;wert\n"
            "2012;1;2;6;32\n"
            "2012;1;1;6;1,5\n"
            "2012;1;1;12;-999\n"
            "2012;2;29;18; -0,05 \n");
  // Both runs share these arguments and differ only in output folder and scaling, so a difference
  // between their series comes from the scaling alone.
  const std::vector<std::string> common_arguments{
      "series",      "--csv",  "werte.csv",      "--meta", "meta.tsv",     "--value", "wert",
      "--delimiter", ";",      "--decimal",      ",",      "--year-column", "jahr",  "--month-column",
      "monat",       "--day-column", "tag",      "--hour-column", "stunde", "--missing", "-999"};
  std::vector<std::string> as_given = common_arguments;
  as_given.insert(as_given.end(), {"--out", "given"});
  std::vector<std::string> kelvin = common_arguments;
  // The scale is applied before the offset: 32 becomes 3.2 + 273.15 = 276.35, where adding first
  // would give 30.515.
  kelvin.insert(kelvin.end(), {"--out", "kelvin", "--scale", "0.1", "--offset", "273.15"});
  const program_result given_run = run_siteprep(as_given, dir);
  ASSERT_EQ(given_run.exit_status, 0) << describe(given_run);
  EXPECT_EQ(given_run.out, "42 here: 3 values, 1 missing skipped, 2012-01-01 06 UTC to 2012-02-29 18 UTC\n");
  // Without scaling the digits are kept and only the decimal comma turns into a point, so that the
  // series file reads the same whatever mark the CSV uses.
  EXPECT_EQ(dir.read("given/42/series.txt"),
            "2012 1 1 6 1.5\n"
            "2012 1 2 6 32\n"
            "2012 2 29 18 -0.05\n");
  // The -999 row is recognised as missing by the number in the CSV, before any scaling; taken as a
  // value it would add a fourth line at 173.25.
  const program_result kelvin_run = run_siteprep(kelvin, dir);
  ASSERT_EQ(kelvin_run.exit_status, 0) << describe(kelvin_run);
  // value × 0.1 + 273.15 in double, then the shortest text of its float.
  EXPECT_EQ(dir.read("kelvin/42/series.txt"),
            "2012 1 1 6 273.3\n"
            "2012 1 2 6 276.35\n"
            "2012 2 29 18 273.145\n");
  EXPECT_EQ(dir.read("kelvin/stations.tsv"), "code\tname\tlon\tlat\tseries\n42\there\t-3.5\t40\t42/series.txt\n");
}

// A run that siteprep refuses: its input files, arguments and whole message.
struct refusal {
  const char* what;
  std::string csv;
  std::string meta;
  // These follow the arguments that expect_refusals gives to every run, so a row lists only its
  // column and format options.
  std::vector<std::string> arguments;
  std::string err;
  // The two names come last and have defaults so that a row can leave them out; only a row that is
  // about the paths themselves sets them.
  std::string csv_name = "obs.csv";
  std::string meta_name = "meta.tsv";
};

// Each refusal ends with status 1 and its message alone, and writes nothing.
void expect_refusals(const std::vector<refusal>& rows) {
  for (const refusal& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row gets a directory of its own. With a shared one, a "prep" left behind by one row
    // would make the check for it fail in all later rows as well.
    scratch_dir dir;
    // A name may include a folder, which has to exist before the file is written. For a plain name
    // the parent is the scratch directory itself, and create_directories leaves an existing
    // directory as it is.
    for (const std::string* name : {&r.csv_name, &r.meta_name}) {
      std::filesystem::create_directories((dir.path() / *name).parent_path());
    }
    dir.write(r.csv_name, r.csv);
    dir.write(r.meta_name, r.meta);
    std::vector<std::string> arguments{"series", "--csv", r.csv_name, "--meta", r.meta_name, "--out", "prep"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    const program_result run = run_siteprep(arguments, dir);
    // EXPECT rather than ASSERT, so that one wrong message does not hide the rows after it. Status
    // 1 stands for input that is refused; wrong arguments end with status 2.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, r.err);
    EXPECT_EQ(run.out, "");
    // Not even the folder may be there, so siteprep has to finish all its checks before it creates
    // any output. This matters most for refusals that show up only after the rows are read, such
    // as two different values at one hour.
    EXPECT_FALSE(dir.exists("prep"));
  }
}

// With no --time among these, the tables that use them need a column called "time", unless its
// absence is what the row tests.
const std::vector<std::string> standard{"--value", "t2m", "--station", "station"};
// Serves the rows whose refusal comes from the META table or from a column argument, so that the
// expected message does not depend on the data rows here.
const std::string good_csv =
    "station,time,t2m\n"
    "Frankfurt,2012-01-01T06:00,1.5\n"
    "Linden, Berg,2012-01-01T06:00,1.5\n";

TEST(SiteprepSeries, RefusalsNameTheLineColumnOrStationAndWriteNothing) {
  // Some rows need a second look. 06:00 and 07:00+01:00 are the same hour of UTC, so 1.5 and 1.6
  // clash. An unquoted 1,5 in a comma-separated table is two fields, which is why that row fails
  // on its field count, 4 against 3, and not on its value. -9999999 lies below the code -9990000
  // and would vanish as missing in the series. Two rows of value 1 are one distinct value and give
  // no step.
  const std::vector<refusal> rows{
      {"an unknown value column", "station,time,tmax\nFrankfurt,2012-01-01,1\n", two_stations_meta, standard,
       "siteprep: obs.csv: no column 't2m' (--value); the header names station, time, tmax\n"},
      {"an unknown time column", "station,date,t2m\nFrankfurt,2012-01-01,1\n", two_stations_meta, standard,
       "siteprep: obs.csv: no column 'time' (--time); the header names station, date, t2m\n"},
      {"a time that cannot be read", "station,time,t2m\nFrankfurt,2012-01-01,1\nFrankfurt,01.01.2012 06:00,2\n",
       two_stations_meta, standard,
       "siteprep: obs.csv, line 3: the time '01.01.2012 06:00' in column 'time' cannot be read as an ISO 8601 "
       "date or date-time\n"},
      {"a time off the whole hour", "station,time,t2m\nFrankfurt,2012-01-01T06:30,1\n", two_stations_meta,
       standard,
       "siteprep: obs.csv, line 2: the time '2012-01-01T06:30' in column 'time' is not on a whole hour of UTC (a "
       "series holds one value per hour)\n"},
      {"a date that does not exist", "station,time,t2m\nFrankfurt,2013-02-29,1\n", two_stations_meta, standard,
       "siteprep: obs.csv, line 2: the time '2013-02-29' in column 'time' is not a date of the calendar (month "
       "1-12, a day of the month, hour 0-23)\n"},
      {"a station not in the table", "station,time,t2m\nFrankfurt,2012-01-01,1\nPotsdam,2012-01-01,1\n",
       two_stations_meta, standard, "siteprep: obs.csv, line 3: the station 'Potsdam' is not in meta.tsv\n"},
      {"a bad code", good_csv, "name\tcode\tlon\tlat\nFrankfurt\t10637\t8.6\t50\nLinden, Berg\tL/N\t14\t52\n",
       standard,
       "siteprep: meta.tsv, line 3: the code 'L/N' is neither digits (an integer code, at most 9 digits) nor "
       "three characters (a character code, without blanks, slashes, commas or quotes)\n"},
      {"a code given twice", good_csv, "name\tcode\tlon\tlat\nFrankfurt\t10637\t8.6\t50\nLinden, Berg\t10637\t14\t52\n",
       standard, "siteprep: meta.tsv, line 3: the code '10637' is given twice (also on line 2)\n"},
      {"a missing META column", good_csv, "name\tcode\tlon\theight\nFrankfurt\t10637\t8.6\t50\n", standard,
       "siteprep: meta.tsv, line 1: the header names no column 'lat'; the columns name, code, lon and lat are "
       "needed\n"},
      {"a latitude off the globe", good_csv, "name\tcode\tlon\tlat\nFrankfurt\t10637\t8.6\t95\n", standard,
       "siteprep: meta.tsv, line 2: the latitude '95' is not a number of degrees from -90 to 90\n"},
      {"two values at one time",
       "station,time,t2m\nFrankfurt,2012-01-01T06:00,1.5\nFrankfurt,2012-01-01T07:00+01:00,1.6\n",
       two_stations_meta, standard,
       "siteprep: station 'Frankfurt': two rows at 2012-01-01 06 UTC with different values, '1.5' and '1.6'\n"},
      {"a value that is no number", "station,time,t2m\nFrankfurt,2012-01-01,1,5\n", two_stations_meta, standard,
       "siteprep: obs.csv, line 2: 4 fields where the header names 3\n"},
      {"a text value", "station,time,t2m\nFrankfurt,2012-01-01,missing\n", two_stations_meta, standard,
       "siteprep: obs.csv, line 2: the value 'missing' in column 't2m' is not a number nor a missing value (an "
       "empty field, NA, NaN, nan, null, N/A, None and the other texts that pandas reads as missing, or a "
       "--missing text)\n"},
      {"a point in a table of decimal commas", "station;time;t2m\nFrankfurt;2012-01-01;1.5\n", two_stations_meta,
       {"--value", "t2m", "--station", "station", "--delimiter", ";", "--decimal", ","},
       "siteprep: obs.csv, line 2: the value '1.5' in column 't2m' is not a number with the decimal mark ',' nor a "
       "missing value (an empty field, NA, NaN, nan, null, N/A, None and the other texts that pandas reads as "
       "missing, or a --missing text)\n"},
      {"a value the series would take for missing", "station,time,t2m\nFrankfurt,2012-01-01,-9999999\n",
       two_stations_meta, standard,
       "siteprep: obs.csv, line 2: the value '-9999999' in column 't2m' reaches the missing-value code -9990000 of "
       "the series files; give it as --missing if it marks a missing value\n"},
      {"no station column but two stations", "time,t2m\n2012-01-01,1\n", two_stations_meta, {"--value", "t2m"},
       "siteprep: obs.csv has no station column (--station), so it holds one station, but meta.tsv names 2\n"},
      {"a dither without a step", "station,time,t2m\nFrankfurt,2012-01-01,1\nFrankfurt,2012-01-02,1\n",
       "name\tcode\tlon\tlat\nFrankfurt\t10637\t8.6\t50.05\n", {"--value", "t2m", "--station", "station", "--dither", "1"},
       "siteprep: station 'Frankfurt': no step to dither by, since its values hold fewer than two distinct "
       "values; give --dither-step\n"},
  };
  expect_refusals(rows);
}

// An integer code is a number: written with leading zeros it is still the
// station of the code without them, whose folder and random stream it would share.
TEST(SiteprepSeries, IntegerCodesWithOneNumberAreOneStation) {
  const auto meta = [](const char* first, const char* second) {
    return std::string("name\tcode\tlon\tlat\n# the synoptic stations\nFrankfurt\t") + first +
           "\t8.6\t50\nLinden, Berg\t" + second + "\t14\t52\n";
  };
  // When the two texts differ, the message also quotes the earlier one ('10637' for '010637'); for
  // identical texts, as in the refusals above, it gives the line alone.
  expect_refusals({
      {"a leading zero", good_csv, meta("10637", "010637"), standard,
       "siteprep: meta.tsv, line 4: the code '010637' is given twice (also on line 3 as '10637': integer codes "
       "with the same number name one station)\n"},
      {"zero written twice", good_csv, meta("000", "0"), standard,
       "siteprep: meta.tsv, line 4: the code '0' is given twice (also on line 3 as '000': integer codes with the "
       "same number name one station)\n"},
  });
  // Codes whose digits differ past the zeros stay two stations.
  scratch_dir dir;
  dir.write("obs.csv", "station,time,t2m\nFrankfurt,2012-01-01,1.5\n\"Linden, Berg\",2012-01-01,2.5\n");
  // These are the numbers 100 and 1000. Only leading zeros may be ignored in the comparison;
  // dropping the trailing ones too would turn both codes into 1.
  dir.write("meta.tsv", meta("0100", "1000"));
  const program_result run = run_siteprep(
      {"series", "--csv", "obs.csv", "--meta", "meta.tsv", "--out", "prep", "--value", "t2m", "--station", "station"},
      dir);
  ASSERT_EQ(run.exit_status, 0) << describe(run);
  // The code stays as the user wrote it in the table and in the folder name: 0100 is compared as
  // 100 but not rewritten.
  EXPECT_EQ(dir.read("prep/stations.tsv"),
            "code\tname\tlon\tlat\tseries\n"
            "0100\tFrankfurt\t8.6\t50\t0100/series.txt\n"
            "1000\tLinden, Berg\t14\t52\t1000/series.txt\n");
}

// Whatever a field, column name or path holds, a message quotes at most 80
// characters of it, with control characters shown as '?', so that it stays one
// short line on a terminal.
TEST(SiteprepSeries, MessagesQuoteAShortPieceOfALongInput) {
  // About a million characters, far beyond any real field, so that a message with the whole input
  // in it could not go unnoticed.
  const std::string huge(1 << 20, 'x');
  // The three points come on top of the 80 characters, so a shortened quote is 83 long.
  const std::string shown = std::string(80, 'x') + "...";
  // Long enough to be cut at 80 but still below the 255 bytes that common file systems allow for
  // one name, since this folder is really created.
  const std::string folder(200, 'd');
  const std::string shown_folder = std::string(80, 'd') + "...";
  const std::string one_station = "name\tcode\tlon\tlat\nFrankfurt\t10637\t8.6\t50\n";
  // Begins with the closing quote, so each row puts the quoted piece of its own value in front.
  const std::string not_a_number =
      "' in column 't2m' is not a number nor a missing value (an empty field, NA, NaN, nan, null, N/A, None and the "
      "other texts that pandas reads as missing, or a --missing text)\n";
  expect_refusals({
      {"a long station", "station,time,t2m\n" + huge + ",2012-01-01,1\n", two_stations_meta, standard,
       "siteprep: obs.csv, line 2: the station '" + shown + "' is not in meta.tsv\n"},
      {"a long time", "station,time,t2m\nFrankfurt," + huge + ",1\n", two_stations_meta, standard,
       "siteprep: obs.csv, line 2: the time '" + shown +
           "' in column 'time' cannot be read as an ISO 8601 date or date-time\n"},
      {"a long value", "station,time,t2m\nFrankfurt,2012-01-01," + huge + "\n", two_stations_meta, standard,
       "siteprep: obs.csv, line 2: the value '" + shown + not_a_number},
      {"a value over two lines", "station,time,t2m\nFrankfurt,2012-01-01,\"1\r\n2\"\n", two_stations_meta, standard,
       "siteprep: obs.csv, line 2: the value '1??2" + not_a_number},
      {"a long header", "station,time," + huge + "\nFrankfurt,2012-01-01,1\n", two_stations_meta, standard,
       "siteprep: obs.csv: no column 't2m' (--value); the header names station, time, " + std::string(65, 'x') +
           "...\n"},
      {"a long column argument", good_csv, two_stations_meta,
       {"--value", std::string(100000, 'v'), "--station", "station"},
       "siteprep: obs.csv: no column '" + std::string(80, 'v') + "...' (--value); the header names station, time, t2m\n"},
      {"a long year", "y,m,d,t2m\n" + huge + ",1,1,5\n", one_station,
       {"--value", "t2m", "--year-column", "y", "--month-column", "m", "--day-column", "d"},
       "siteprep: obs.csv, line 2: '" + shown + "' in column 'y' is not a whole number\n"},
      {"a long code", good_csv, "name\tcode\tlon\tlat\nFrankfurt\t" + huge + "\t8.6\t50\n", standard,
       "siteprep: meta.tsv, line 2: the code '" + shown +
           "' is neither digits (an integer code, at most 9 digits) nor three characters (a character code, "
           "without blanks, slashes, commas or quotes)\n"},
      {"a long longitude", good_csv, "name\tcode\tlon\tlat\nFrankfurt\t10637\t" + huge + "\t50\n", standard,
       "siteprep: meta.tsv, line 2: the longitude '" + shown + "' is not a number of degrees from -180 to 360\n"},
      {"a long name twice", good_csv,
       "name\tcode\tlon\tlat\n" + huge + "\t10637\t8.6\t50\n" + huge + "\t10638\t8.6\t50\n", standard,
       "siteprep: meta.tsv, line 3: the name '" + shown + "' is given twice (also on line 2)\n"},
      {"a long name with two values at one hour",
       "station,time,t2m\n" + huge + ",2012-01-01,1.5\n" + huge + ",2012-01-01,2\n",
       "name\tcode\tlon\tlat\n" + huge + "\t10637\t8.6\t50\n", standard,
       "siteprep: station '" + shown + "': two rows at 2012-01-01 00 UTC with different values, '1.5' and '2'\n"},
      {"long paths", "station,time,t2m\nPotsdam,2012-01-01,1\n", two_stations_meta, standard,
       "siteprep: " + shown_folder + ", line 2: the station 'Potsdam' is not in " + shown_folder + "\n",
       folder + "/obs.csv", folder + "/meta.tsv"},
  });
}

// Tables as spreadsheets save them: a UTF-8 byte order mark is passed over in
// both files, UTF-16 is refused by name; years are those a series file holds.
TEST(SiteprepSeries, RefusesUtf16AndYearsASeriesFileCannotHold) {
  const std::string one_station = "name\tcode\tlon\tlat\nFrankfurt\t10637\t8.6\t50\n";
  // There is no hour column among these, so the dates stand at hour 0, as the messages for these
  // rows show.
  const std::vector<std::string> columns{"--value",        "t2m", "--year-column", "y", "--month-column",
                                         "m",              "--day-column", "d"};
  expect_refusals({
      {"a UTF-16 table", std::string("\xFF\xFEs\0,\0t\0", 7), one_station, standard,
       "siteprep: 'obs.csv' is UTF-16 text, not UTF-8: save it as UTF-8 (or ASCII)\n"},
      {"a UTF-16 META.tsv", good_csv, std::string("\xFE\xFF\0n\0a", 6), standard,
       "siteprep: 'meta.tsv' is UTF-16 text, not UTF-8: save it as UTF-8 (or ASCII)\n"},
      {"the year 0", "\xEF\xBB\xBFstation,time,t2m\nFrankfurt,0000-01-01,1\n", "\xEF\xBB\xBF" + one_station,
       standard,
       "siteprep: obs.csv, line 2: the time '0000-01-01' in column 'time' is outside the years 1 to 9999 in UTC\n"},
      {"a year past 9999 in UTC", "station,time,t2m\nFrankfurt,9999-12-31T23:00-01:00,1\n", one_station, standard,
       "siteprep: obs.csv, line 2: the time '9999-12-31T23:00-01:00' in column 'time' is outside the years 1 to "
       "9999 in UTC\n"},
      {"a year column of 10000", "y,m,d,t2m\n9999,12,31,1\n10000,1,1,1\n", one_station, columns,
       "siteprep: obs.csv, line 3: 10000-1-1 hour 0 is outside the years 1 to 9999\n"},
      {"a year column of 0", "y,m,d,t2m\n0,1,1,1\n", one_station, columns,
       "siteprep: obs.csv, line 2: 0-1-1 hour 0 is outside the years 1 to 9999\n"},
  });
}

// Most users' station tables hold more than the four columns siteprep needs.
TEST(SiteprepSeries, MetaColumnsBeyondTheFourArePassedOverWithOneWarning) {
  // Take care when editing the byte order marks: a \x escape swallows all hex digits that follow
  // it, so a header that starts with a letter from a to f, such as "code", needs a string literal
  // of its own after the mark. The first case also has its columns in another order, so they must
  // be found by name.
  const struct {
    const char* what;
    std::string meta;
    std::string err;
  } cases[] = {
      {"two more, a byte order mark and a comment",
       "\xEF\xBB\xBF# stations of the trial\nwmo_id\tname\televation\tcode\tlon\tlat\n"
       "10637\tFrankfurt\t112\t10637\t8.6\t50.05\n",
       "siteprep: warning: meta.tsv: the columns wmo_id, elevation are not used\n"},
      {"one more, CRLF lines", "name\tcode\tlon\tlat\televation\r\nFrankfurt\t10637\t8.6\t50.05\t112\r\n",
       "siteprep: warning: meta.tsv: the column elevation is not used\n"},
      {"a byte order mark alone", "\xEF\xBB\xBFname\tcode\tlon\tlat\nFrankfurt\t10637\t8.6\t50.05\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    dir.write("meta.tsv", c.meta);
    dir.write("obs.csv", "station,time,t2m\nFrankfurt,2012-01-01T06:00Z,1.5\n");
    const program_result run = run_siteprep(
        {"series", "--csv", "obs.csv", "--meta", "meta.tsv", "--out", "prep", "--value", "t2m", "--station", "station"},
        dir);
    ASSERT_EQ(run.exit_status, 0) << describe(run);
    // Unused columns are only a warning: the text goes to the error output, while the status, the
    // report and the files are the same for all three tables.
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "10637 Frankfurt: 1 values, 0 missing skipped, 2012-01-01 06 UTC to 2012-01-01 06 UTC\n");
    EXPECT_EQ(dir.read("prep/stations.tsv"),
              "code\tname\tlon\tlat\tseries\n10637\tFrankfurt\t8.6\t50.05\t10637/series.txt\n");
    EXPECT_EQ(dir.read("prep/10637/series.txt"), "2012 1 1 6 1.5\n");
  }
}

// A decimal mark other than a point or a comma would be read as the point
// of a number ("1e5" with the mark 'e' as 1.5).
TEST(SiteprepSeries, DecimalMarkIsAPointOrAComma) {
  scratch_dir dir;
  dir.write("meta.tsv", "name\tcode\tlon\tlat\nhere\t42\t0\t0\n");
  // With an accepted mark this table could be read, since 1e5 is an ordinary number and a lone
  // station needs no station column. The run can therefore fail only because of the mark.
  dir.write("obs.csv", "time;v\n2012-01-01;1e5\n");
  for (const char* mark : {"e", "'", ";", "tab", "..", ""}) {
    SCOPED_TRACE(mark);
    const program_result run = run_siteprep({"series", "--csv", "obs.csv", "--meta", "meta.tsv", "--out", "prep",
                                             "--value", "v", "--delimiter", ";", "--decimal", mark},
                                            dir);
    // Status 2 marks a wrong argument, as opposed to the 1 of refused input, and nothing is
    // written here either.
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "siteprep: --decimal: give . or , as the decimal mark; see siteprep --help\n");
    EXPECT_FALSE(dir.exists("prep"));
  }
}

TEST(SiteprepSeries, WrongArgumentsEndWithStatusTwo) {
  // The directory stays empty: none of the files named below exist. Status 2 thus also shows that
  // the arguments are judged before any file is opened.
  scratch_dir dir;
  // Each line has one thing wrong, and several sit at an edge or concern options that depend on
  // each other: hour 24 comes just after the last hour 23, a year column is given without month
  // and day, and a dither step without --dither.
  const std::vector<std::vector<std::string>> cases{
      {"series", "--csv", "a.csv", "--meta", "m.tsv", "--out", "o"},  // no --value
      {"series", "--csv", "a.csv", "--meta", "m.tsv", "--out", "o", "--value", "v", "--hour", "24"},
      {"series", "--csv", "a.csv", "--meta", "m.tsv", "--out", "o", "--value", "v", "--decimal", ",",
       "--delimiter", ","},
      {"series", "--csv", "a.csv", "--meta", "m.tsv", "--out", "o", "--value", "v", "--year-column", "y"},
      {"series", "--csv", "a.csv", "--meta", "m.tsv", "--out", "o", "--value", "v", "--dither-step", "0.1"},
      {"quantiles", "--table", "t.tsv", "--reference", "2010-2000"},
      {"quantiles", "--table", "t.tsv", "--reference", "1981-2010", "--window", "183"},
      {"quantiles", "--table", "t.tsv", "--reference", "1981-2010", "--hours", "0,24"},
  };
  for (const auto& arguments : cases) {
    const program_result run = run_siteprep(arguments, dir);
    EXPECT_EQ(run.exit_status, 2) << arguments.back() << ": " << describe(run);
    // Only the prefix is checked, so the wording of these messages can change without touching
    // this test.
    EXPECT_NE(run.err.find("siteprep: "), std::string::npos) << run.err;
  }
}

// The values of a series file by time "year month day hour".
std::map<std::string, float> series_values(const std::string& text) {
  // Float, because siteprep writes the text of a float. The keys are the unpadded texts of the
  // file, so they match only between files siteprep wrote itself, and a time that appeared twice
  // would keep just its last value.
  std::map<std::string, float> values;
  std::istringstream lines(text);
  std::string year, month, day, hour;
  float value;
  while (lines >> year >> month >> day >> hour >> value) values[year + " " + month + " " + day + " " + hour] = value;
  return values;
}

TEST(SiteprepSeries, DitherIsReproducibleDistinctAndWithinHalfAStep) {
  scratch_dir dir;
  dir.write("meta.tsv", "name\tcode\tlon\tlat\na\t1\t0\t0\nb\tBBB\t0\t0\n");
  std::string csv = "station,time,v\n";
  // The fixed seed gives the same table in every run, so a failure can be repeated.
  test_random random(20);
  for (int day = 0; day < 1500; ++day) {
    // Values rounded to tenths: a few hundred values, each several times.
    const double value = std::round(200.0 * random.uniform()) / 10.0 - 5.0;
    // Both stations get the same value on each day, so that any difference between their dithered
    // series must come from the random draws.
    for (const char* station : {"a", "b"}) {
      char line[96];
      // Every month is given 28 days and every year 336, which keeps all dates valid and distinct
      // without a calendar: day 335 is 2010-12-28, day 336 is 2011-01-01 and the last, 1499, is
      // 2014-06-16.
      std::snprintf(line, sizeof line, "%s,%04d-%02d-%02d,%.1f\n", station, 2010 + day / 336, 1 + day % 336 / 28,
                    1 + day % 28, value);
      csv += line;
    }
  }
  dir.write("obs.csv", csv);
  // All runs read the same CSV and write to separate folders, so their results can be compared
  // side by side afterwards.
  const auto run_with = [&](const std::string& out, std::vector<std::string> extra) {
    std::vector<std::string> arguments{"series", "--csv", "obs.csv", "--meta", "meta.tsv", "--out",
                                       out,      "--value", "v",     "--station", "station"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run_siteprep(arguments, dir);
  };
  const program_result plain = run_with("plain", {});
  ASSERT_EQ(plain.exit_status, 0) << describe(plain);
  const program_result first = run_with("first", {"--dither", "7"});
  const program_result again = run_with("again", {"--dither", "7"});
  const program_result other = run_with("other", {"--dither", "8"});
  // Same seed as the first run, but the step is given, which has to replace the 0.1 that siteprep
  // finds from values in tenths.
  const program_result coarse = run_with("coarse", {"--dither", "7", "--dither-step", "0.5"});
  for (const program_result* run : {&first, &again, &other, &coarse}) ASSERT_EQ(run->exit_status, 0) << describe(*run);
  EXPECT_NE(first.out.find("1 a: "), std::string::npos);
  EXPECT_NE(first.out.find(", dithered by a step of 0.1\n"), std::string::npos) << first.out;
  EXPECT_NE(coarse.out.find(", dithered by a step of 0.5\n"), std::string::npos) << coarse.out;

  // The whole text is compared, so the same seed must give the same bytes and not just close
  // values.
  EXPECT_EQ(dir.read("first/1/series.txt"), dir.read("again/1/series.txt"));
  EXPECT_NE(dir.read("first/1/series.txt"), dir.read("other/1/series.txt"));
  // The same values at another station draw from the station's own stream.
  const auto original = series_values(dir.read("plain/1/series.txt"));
  // Guards the checks below: with an empty or short series they would pass or fail without saying
  // anything about the dither.
  ASSERT_GT(original.size(), 1000u);
  struct dithered_case {
    const char* file;
    double half_step;
  };
  // The first element spells out its type because the loop deduces the list's type from it; bare
  // braces alone would give it nothing to go by. The limits are half of each step, 0.1 / 2 = 0.05
  // and 0.5 / 2 = 0.25.
  for (const dithered_case& c : {dithered_case{"first/1/series.txt", 0.05}, {"first/BBB/series.txt", 0.05},
                                 {"other/1/series.txt", 0.05}, {"coarse/1/series.txt", 0.25}}) {
    SCOPED_TRACE(c.file);
    const auto dithered = series_values(dir.read(c.file));
    // Dithering may neither add nor lose a time. Should a time differ while the counts agree,
    // original.at below throws and the test fails.
    ASSERT_EQ(dithered.size(), original.size());
    std::set<float> distinct;
    double widest = 0.0;
    for (const auto& [time, value] : dithered) {
      distinct.insert(value);
      widest = std::max(widest, std::fabs(static_cast<double>(value) - static_cast<double>(original.at(time))));
    }
    EXPECT_EQ(distinct.size(), dithered.size()) << "two dithered values are equal";
    // The slack covers rounding in double only. Floats near 10 lie about 1e-6 apart, far more than
    // 0.05 × 1e-9, so a value must still be within half a step after siteprep has rounded it to
    // float.
    EXPECT_LE(widest, c.half_step * (1 + 1e-9));
    // The lower bound catches a dither that is too narrow, for instance one that used a quarter of
    // the step. With over a thousand draws spread evenly over the step, the widest comes very
    // close to the limit.
    EXPECT_GT(widest, c.half_step * 0.95);
  }
  EXPECT_NE(series_values(dir.read("first/1/series.txt")), series_values(dir.read("first/BBB/series.txt")));
}

// Writes CSV files with pandas as users do (NaN as empty fields, times with
// offsets, dates alone, a European file), runs siteprep on each and compares
// every value of the series files with what pandas reads from the CSV.
constexpr const char* pandas_script = R"py(
import sys, subprocess
import numpy as np, pandas as pd
siteprep, mode = sys.argv[1], sys.argv[2]
rng = np.random.default_rng(5)
names = ['Frankfurt', 'Linden, Berg', 'Zugspitze']
codes = ['10637', 'LIN', '10961']
with open('meta.tsv', 'w') as f:
    f.write('name\tcode\tlon\tlat\n')
    for n, c in zip(names, codes):
        f.write(f'{n}\t{c}\t8.5\t50.25\n')
frames = []
for n in names:
    times = pd.date_range('1999-12-01', periods=2000, freq='7H', tz='UTC')
    v = rng.normal(5, 8, len(times))
    v[rng.random(len(times)) < 0.05] = np.nan
    v[::3] = np.round(v[::3], 1)
    zone = {'Frankfurt': 'Europe/Berlin', 'Linden, Berg': 'America/Sao_Paulo', 'Zugspitze': 'Asia/Tokyo'}[n]
    local = times.tz_convert(zone) if mode == 'offsets' else times
    frames.append(pd.DataFrame({'station': n, 'time': local, 'value': v}))
df = pd.concat(frames).sample(frac=1, random_state=3)
if mode == 'offsets':
    df.to_csv('obs.csv', index=False)
    args = []
elif mode == 'dates':
    df = df[df['time'].dt.hour == 0].copy()
    df['time'] = df['time'].dt.strftime('%Y-%m-%d')
    df.to_csv('obs.csv', index=False)
    args = ['--hour', '6']
else:
    df['time'] = df['time'].dt.strftime('%Y-%m-%dT%H:%M')
    df.to_csv('obs.csv', index=False, sep=';', decimal=',')
    args = ['--delimiter', ';', '--decimal', ',']
run = subprocess.run([siteprep, 'series', '--csv', 'obs.csv', '--meta', 'meta.tsv', '--out', 'prep',
                      '--value', 'value', '--station', 'station'] + args, capture_output=True, text=True)
if run.returncode != 0:
    sys.exit('siteprep failed: ' + run.stderr)
view = pd.read_csv('obs.csv', sep=';' if mode == 'european' else ',', decimal=',' if mode == 'european' else '.')
times = pd.to_datetime(view['time'], utc=True)
if mode == 'dates':
    times = times + pd.Timedelta(hours=6)
view = view.assign(time=times).dropna(subset=['value']).sort_values('time')
checked = 0
for n, c in zip(names, codes):
    mine = view[view['station'] == n]
    lines = open(f'prep/{c}/series.txt').read().split('\n')[:-1]
    if len(lines) != len(mine):
        sys.exit(f'{c}: {len(lines)} lines for {len(mine)} values')
    for line, (t, v) in zip(lines, zip(mine['time'], mine['value'])):
        y, m, d, h, text = line.split()
        if (int(y), int(m), int(d), int(h)) != (t.year, t.month, t.day, t.hour) or np.float32(text) != np.float32(v):
            sys.exit(f'{c}: {line} where pandas reads {t} {v!r}')
        checked += 1
print('checked', checked)
)py";

// The script shuffles the rows before it writes the CSV, so siteprep has to sort them, and it
// compares as float32, the precision of the series files. It also compares the number of lines per
// station, so a lost or additional value is noticed before the line by line check.
TEST(SiteprepSeries, EveryValueEqualsWhatPandasReadsFromTheCsv) {
  if (!pandas_installed()) GTEST_SKIP() << pandas_missing;
  // "offsets" gives each station its own time zone, over more than a year, so offsets change with
  // summer time within a file. "dates" keeps only the rows at midnight, which steps of 7 hours
  // reach once in 24 steps, so 84 of 2000 per station before missing ones are dropped. The script
  // compares these names as text, so a new mode needs a branch there too.
  for (const char* mode : {"offsets", "dates", "european"}) {
    SCOPED_TRACE(mode);
    scratch_dir dir;
    // With -c Python puts "-c" in sys.argv[0], so the script finds the path of siteprep in argv[1]
    // and the mode in argv[2]. The script starts siteprep itself, in the same scratch directory.
    const program_result check =
        run_program(python, "", dir.path(), {.arguments = {"-c", pandas_script, SITEPREP_PATH, mode}});
    // The script ends through sys.exit with a text at the first mismatch, which gives status 1 and
    // puts the text on the error output.
    ASSERT_EQ(check.exit_status, 0) << describe(check);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with "checked ", the line the script prints after its last comparison.
    EXPECT_EQ(check.out.rfind("checked ", 0), 0u) << check.out;
  }
}

}  // namespace
}  // namespace tests
