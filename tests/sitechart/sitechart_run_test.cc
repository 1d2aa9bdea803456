// End-to-end runs of sitechart on small files in a scratch directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/domain.h"
#include "tests/support/test_support.h"

namespace sitechart {

namespace {

// Runs the sitechart program as a child process and compares its exit status, its standard error
// and the exact bytes of its outputs with expected text built here. Helpers generate the three
// inputs (time series, quantiles, rank histograms) from simple formulas, so that expected values
// can be worked out by hand from the same formulas. The fixture gives a test its own scratch
// directory, writes the inputs there and passes the parameters as a group of keys on standard
// input. Tests start from one full set of keys and change a few of them or replace an input file.
// Inputs must be in place before the run, since the program reads them by relative path.
constexpr float miss = common::preset_miss;

using tests::param_group;
using tests::param_keys;
using tests::repeated;
using tests::with_keys;

// The keys of a full run with rank histograms, one year (1990), files in
// the working directory and the command files under out/.
param_keys full_run_keys() {
  // String values carry their own single quotes because the group text needs them. Tests derive
  // variants through with_keys, where an empty value leaves the key out altogether, as the
  // refusals for out_dir and year1 show. The keys include_rank_histograms and l_code_in_char are
  // absent on purpose: a full run relies on their defaults, under which the histogram outputs are
  // written and station codes are read as integers.
  return {
      {"sim_file", "'series.txt'"},
      {"quantile_file", "'quantiles.txt'"},
      {"rank_histogram_file", "'ranks.txt'"},
      {"grads_data_time_series", "'series.grd'"},
      {"grads_data_rank_histogram", "'ranks.grd'"},
      {"year1", "1990"},
      {"year2", "1990"},
      {"month1", "1"},
      {"month2", "12"},
      {"txt_data_time_series", "'series_table.txt'"},
      {"txt_data_rank_histogram", "'ranks_table.txt'"},
      {"txt_data_quantiles", "'quantiles_table.txt'"},
      {"out_dir", "'out/'"},
  };
}

// Matches the 16-character, six-decimal columns of the text tables, so 1.5 becomes eight blanks
// and "1.500000". A wider number would lengthen the line, not be cut, and the comparison would
// fail.
std::string fixed16(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%16.6f", value);
  return text;
}

// Missing data has two looks in the text tables. The rank histogram table and the longitude and
// latitude columns print the number miss itself, while the value column of the time series table
// prints NaN. Both strings are 16 characters wide, so either can stand in a column without moving
// the ones after it.
const std::string missing16_field = " -9990000.000000";
const std::string nan16 = "             NaN";

// Quantiles of every day and slot hour: q(i) = i + hour, so slot 1 holds
// 1..99 and slot 4 holds 19..117. A later record for 1 March at hour 6 holds
// q(i) = 2 i and replaces the first one; 29 February and hour 3 are ignored.
std::string quantile_file(const std::string& station = "12345") {
  // February has 29 days here so that the file does contain a record for the leap day, which the
  // program must skip in its 365-day year.
  const int days_in_month[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::string text;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= days_in_month[month - 1]; ++day) {
      for (int hour : {0, 3, 6, 12, 18}) {
        // The shifts 1000 and 2000 mark the records that must be ignored. If one were stored by
        // mistake, a first quantile of 1001 or 2001 would turn up in the GrADS file, the quantile
        // table and the plot ranges, far from the expected values.
        const int shift = month == 2 && day == 29 ? 1000 : hour == 3 ? 2000 : hour;
        text += tests::quantile_record(station + " 10.5 50.25", month, day, hour, shift);
      }
    }
  }
  // This record has to come last: the later of two records for the same day and hour wins. The
  // first one for 1 March at hour 6 gives q01 = 7 and q99 = 105, this one 2 and 198.
  text += station + " 10.5 50.25 3 1 6";
  for (int i = 1; i <= 99; ++i) text += " " + std::to_string(2 * i);
  return text + "\n";
}

// The expected counterpart of quantile_file, and it must change together with it. Day 60 is 1
// March in a year without 29 February (31 + 28 + 1), so quantile(99, 60, 6) is 198, whereas
// quantile(99, 59, 6) is 105.
float quantile(int q, int day, int hour) { return day == 60 && hour == 6 ? 2.0f * q : static_cast<float>(q + hour); }

// A rank histogram file as sitebins writes it: header, hours 0, 6, 18 (no
// 12), the pooled line, then a line at hour 3 from another station.
std::string rank_histogram_file() {
  // The columns are station, longitude, latitude, hour, total number, MSD, p-value and 100 bins.
  // The total number is read past and does not come back in the output table, whose header lacks
  // it.
  std::string header =
      " station@hdr:integer longitude@hdr:real latitude@hdr:real hour@hdr:integer total_number@body:real "
      "msd@body:real p_value@body:real" +
      tests::bin_columns();
  const std::string station = " 12345       10.500000       50.250000";
  const std::string zero = "        0.000000";
  // The shapes are chosen to be told apart: hour 0 is flat at 0.01, hour 6 has everything in bin
  // 1, hour 18 is split over bins 50 and 51, and the pooled line (hour 24) has 0.25 in bins 1 to
  // 4. The hour 3 line has no slot, so its bins are dropped, yet its station, 10.75 and 50.5 still
  // replace the earlier station fields because it is read last.
  return header + "\n" +
         station + "  0    200        0.000000        0.500000" + repeated("        0.010000", 100) + "\n" +
         station + "  6     10       99.000000        0.000000        1.000000" + repeated(zero, 99) + "\n" +
         station + " 18      4        0.490000             NaN" + repeated(zero, 49) + "        0.500000" +
         "        0.500000" + repeated(zero, 49) + "\n" +
         station + " 24    214       24.000000        0.250000" + repeated("        0.250000", 4) +
         repeated(zero, 96) + "\n" +
         " 12346       10.750000       50.500000  3      1        1.000000        1.000000" +
         repeated("        1.000000", 100) + "\n";
}

// The four records of 1990 fall one into each slot hour, on days 1, 1, 60 and 365, so a mix-up of
// slots or days shows in the output. None of them equals a quantile of its day and hour, which
// keeps standard error empty in the full run.
const char* const series_file =
    "1990 1 1 0 1.5\n"
    "1990 1 1 6 -2.25\n"
    "1990 3 1 18 9990000.0\n"  // stored as read; the text table shows NaN
    "1990 12 31 12 3.0\n"
    "1989 12 31 12 4.0\n";  // before the window

// GoogleTest builds a new fixture for each test, so tests cannot see one another's files. Loops
// inside a test do share the directory, and their rows must allow for what earlier runs left
// there.
class SitechartRun : public ::testing::Test {
 protected:
  // The directory out/ must be made here, because sitechart does not create the directory that
  // out_dir names but stops with an error. Calling this again within a test is fine: the inputs
  // are written afresh and create_directory accepts a directory that already exists.
  void write_inputs() const {
    dir.write("series.txt", series_file);
    dir.write("quantiles.txt", quantile_file());
    dir.write("ranks.txt", rank_histogram_file());
    std::filesystem::create_directory(dir.path() / "out");
  }

  // The scratch directory is the working directory of the program, which is what makes the
  // relative names in the keys resolve to the files written by write_inputs.
  tests::program_result run(const param_keys& keys) const {
    return tests::run_program(SITECHART_PATH, param_group(keys), dir.path());
  }

  // The files of the scratch directory and out/, inputs included.
  std::vector<std::string> files() const {
    // Directory iteration has no defined order, so the names are sorted to make two listings
    // comparable. Directories are left out, and paths are relative, as in "out/coordinates".
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  tests::scratch_dir dir;
};

TEST_F(SitechartRun, WritesEveryOutputOfOneYear) {
  write_inputs();
  const tests::program_result result = run(full_run_keys());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");

  // Slot 2 reaches down to the value -2.25 and up to q99 = 198 of 1 March;
  // slot 3 holds 3.0 inside its quantiles; 9990000.0 in slot 4 never counts.
  EXPECT_EQ(dir.read("out/vrange_commands"),
            "set vrange     -3.900   103.900\n"
            "set vrange    -12.262   208.012\n"
            "set vrange     -2.400   116.400\n"
            "set vrange     14.100   121.900\n"
            "set vrange 0   1.100\n"
            "set vrange 0 110.000\n"
            "set vrange 0   0.000\n"
            "set vrange 0  55.000\n"
            "set vrange 0  27.500\n");
  EXPECT_EQ(dir.read("out/time_series_commands"),
            "set cthick 4\nset cstyle 0\nset cmark 3\nset digsiz 0.07\nset ccolor  3\nd &0(z= 1)\n");
  // The last line read, hour 3 of the rank histogram file, gives the position.
  EXPECT_EQ(dir.read("out/coordinates"), "  10.750\n  50.500\n");
  // The label numbers have five characters with three decimals. An MSD of 99 or 24 would need six
  // ("99.000") and shows as asterisks, as does miss for hour 12; the NaN p-value of hour 18 fits
  // and is padded on the left.
  const std::string head = "set strsiz 0.17\nset string 1 l 4 0\n";
  EXPECT_EQ(dir.read("out/msd_and_p-value_00"),
            head + "  draw string 1.3 &0 MSD=0.000\n  draw string 3.0 &0 p-value=0.500\n");
  EXPECT_EQ(dir.read("out/msd_and_p-value_06"),
            head + "  draw string 1.3 &0 MSD=*****\n  draw string 3.0 &0 p-value=0.000\n");
  EXPECT_EQ(dir.read("out/msd_and_p-value_12"),
            head + "  draw string 1.3 &0 MSD=*****\n  draw string 3.0 &0 p-value=*****\n");
  EXPECT_EQ(dir.read("out/msd_and_p-value_18"),
            head + "  draw string 1.3 &0 MSD=0.490\n  draw string 3.0 &0 p-value=  NaN\n");
  EXPECT_EQ(dir.read("out/msd_and_p-value"),
            head + "  draw string 1.3 &0 MSD=*****\n  draw string 3.0 &0 p-value=0.250\n");

  // GrADS time series: per slot and day one value (nyears = 1) and seven quantiles.
  std::map<std::pair<int, int>, float> values{{{1, 0}, 1.5f}, {{1, 6}, -2.25f}, {{60, 18}, 9990000.0f},
                                               {{365, 12}, 3.0f}};
  std::vector<float> series;
  // The order of the binary file is hour outermost, then day, then the value followed by its seven
  // quantiles. The text tables below run the other way, with the day outside and the hour inside.
  for (int hour : {0, 6, 12, 18}) {
    for (int day = 1; day <= 365; ++day) {
      const auto found = values.find({day, hour});
      // A day and hour without a record holds miss. The 9990000.0 of day 60 stays as it was read,
      // because the binary file, unlike the text table, does not turn it into another marker.
      series.push_back(found == values.end() ? miss : found->second);
      for (int q : {1, 10, 25, 50, 75, 90, 99}) series.push_back(quantile(q, day, hour));
    }
  }
  // 4 slots x 365 days x (1 value + 7 quantiles) = 11680 floats. This checks the expected data
  // itself before it is compared with the file.
  ASSERT_EQ(series.size(), 11680u);
  EXPECT_EQ(dir.read("series.grd"), tests::floats_as_bytes(series));

  // GrADS rank histograms: 100 bins of each slot; hour 12 had no line.
  std::vector<float> ranks(500, 0.0f);
  // Slot n starts at element 100 (n - 1). Element 100 is therefore bin 1 of hour 6, elements 200
  // to 299 are the missing hour 12, 349 and 350 are bins 50 and 51 of hour 18, and 400 to 403 are
  // bins 1 to 4 of the pooled histogram.
  for (int j = 0; j < 100; ++j) ranks[j] = 0.01f;
  ranks[100] = 1.0f;
  for (int j = 200; j < 300; ++j) ranks[j] = miss;
  ranks[349] = ranks[350] = 0.5f;
  for (int j = 400; j < 404; ++j) ranks[j] = 0.25f;
  EXPECT_EQ(dir.read("ranks.grd"), tests::floats_as_bytes(ranks));

  // Text tables: the station fields are those of the last line read.
  const std::string station = " 12346       10.750000       50.500000";
  std::string series_table =
      " station@hdr:integer longitude@hdr:real latitude@hdr:real year@hdr:integer day_of_year@hdr:integer "
      "hour@hdr:integer value@body:real\n";
  std::string quantile_table =
      " station@hdr:integer longitude@hdr:real latitude@hdr:real day_of_year@hdr:integer hour@hdr:integer "
      "q01@body:real q10@body:real q25@body:real q50@body:real q75@body:real q90@body:real q99@body:real\n";
  for (int day = 1; day <= 365; ++day) {
    for (int hour : {0, 6, 12, 18}) {
      char key[32];
      std::snprintf(key, sizeof key, " %3d %2d", day, hour);
      const auto found = values.find({day, hour});
      // A magnitude of 9990000 counts as missing, so the value of day 60 at hour 18 must appear as
      // NaN here although series.grd keeps the number.
      const bool present = found != values.end() && found->second < 9990000.0f;
      series_table += station + " 1990" + key + (present ? fixed16(found->second) : nan16) + "\n";
      quantile_table += station + key;
      for (int q : {1, 10, 25, 50, 75, 90, 99}) quantile_table += fixed16(quantile(q, day, hour));
      quantile_table += "\n";
    }
  }
  EXPECT_EQ(dir.read("series_table.txt"), series_table);
  EXPECT_EQ(dir.read("quantiles_table.txt"), quantile_table);
  // Pins the assembled expectation to a literal line, so that an error in the helpers cannot hide.
  // The 67 characters are 6 for the station, 2 x 16 for the position, 5 for the year, 7 for day
  // and hour, 16 for the value and the newline.
  EXPECT_EQ(series_table.substr(series_table.find('\n') + 1, 67),
            " 12346       10.750000       50.500000 1990   1  0        1.500000\n");

  std::string header =
      " station@hdr:integer longitude@hdr:real latitude@hdr:real hour@hdr:integer msd@body:real p_value@body:real" +
      tests::bin_columns();
  ASSERT_EQ(header.size(), 1506u);  // a blank and 1505 characters
  const std::string zero = "        0.000000";
  // The lines begin with one blank more than those of the other two tables. Hour 12, absent from
  // the input, still gets its line, filled with miss, whereas the NaN p-value of hour 18 is passed
  // through as NaN.
  const std::string ranks_table =
      header + "\n" +  //
      " " + station + "  0        0.000000        0.500000" + repeated("        0.010000", 100) + "\n" +
      " " + station + "  6       99.000000        0.000000        1.000000" + repeated(zero, 99) + "\n" +
      " " + station + " 12" + missing16_field + missing16_field + repeated(missing16_field, 100) + "\n" +
      " " + station + " 18        0.490000             NaN" + repeated(zero, 49) + "        0.500000" +
      "        0.500000" + repeated(zero, 49) + "\n" +
      " " + station + " 24       24.000000        0.250000" + repeated("        0.250000", 4) + repeated(zero, 96) +
      "\n";
  EXPECT_EQ(dir.read("ranks_table.txt"), ranks_table);
}

// The refusals that every program shares are tested across the programs;
// these are sitechart's own.
TEST_F(SitechartRun, BadInputStopsTheRunBeforeAnyOutput) {
  // The message is compared in full, program name and newline included, so a change of wording in
  // the program has to be made here as well.
  struct row {
    const char* name;
    std::string input;  // standard input
    std::string err;
  };
  // For the first row, 1990 - 1790 + 1 = 201, one year above the limit, because both end years
  // count.
  const param_keys keys = full_run_keys();
  const row rows[] = {
      {"more than 200 years", param_group(with_keys(keys, {{"year1", "1790"}, {"year2", "1990"}})),
       "sitechart: year1 = 1790 to year2 = 1990 spans 201 years; the limit is 200 years\n"},
      {"no out_dir", param_group(with_keys(keys, {{"out_dir", ""}})),
       "sitechart: the param group does not set the key 'out_dir'\n"},
      {"no year1", param_group(with_keys(keys, {{"year1", ""}})),
       "sitechart: the param group does not set the key 'year1'\n"},
  };
  write_inputs();
  // Taken before the first run. The rows can share one directory because a refused run must leave
  // this list of names as it was; a leftover from one row would fail the check at once.
  const std::vector<std::string> inputs = files();
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const tests::program_result result = tests::run_program(SITECHART_PATH, r.input, dir.path());
    EXPECT_NE(result.exit_status, 0);
    EXPECT_EQ(result.err, r.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(files(), inputs);
  }
}

// The files present after a failure show the order of the run: command files first, then
// series.grd and ranks.grd, then the time series table, the quantile table and the rank histogram
// table. /dev/full is the Linux device that can be opened but fails on writing with "No space left
// on device", so it reaches the write errors and not the open errors.
TEST_F(SitechartRun, OutputThatCannotBeWrittenStopsTheRun) {
  struct row {
    const char* name;
    param_keys keys;
    std::string err;
    std::vector<std::string> written;
  };
  const param_keys keys = full_run_keys();
  // Kept in sorted order, since the second row compares it directly with the sorted list of
  // outputs found.
  const std::vector<std::string> command_files = {"out/coordinates",      "out/msd_and_p-value",
                                                  "out/msd_and_p-value_00", "out/msd_and_p-value_06",
                                                  "out/msd_and_p-value_12", "out/msd_and_p-value_18",
                                                  "out/time_series_commands", "out/vrange_commands"};
  // Takes the names by value, so command_files stays unchanged for the next row, and sorts again
  // because the added names do not all belong at the end.
  auto plus = [](std::vector<std::string> names, std::initializer_list<std::string> more) {
    names.insert(names.end(), more);
    std::sort(names.begin(), names.end());
    return names;
  };
  const row rows[] = {
      {"out_dir names a missing directory", with_keys(keys, {{"out_dir", "'missing/'"}}),
       "sitechart: cannot create 'missing/vrange_commands': No such file or directory\n", {}},
      {"full device for the GrADS time series", with_keys(keys, {{"grads_data_time_series", "'/dev/full'"}}),
       "sitechart: cannot write '/dev/full': No space left on device\n", command_files},
      {"full device for the time series table", with_keys(keys, {{"txt_data_time_series", "'/dev/full'"}}),
       "sitechart: cannot write '/dev/full': No space left on device\n",
       plus(command_files, {"ranks.grd", "series.grd"})},
      {"full device for the rank histogram table", with_keys(keys, {{"txt_data_rank_histogram", "'/dev/full'"}}),
       "sitechart: cannot write '/dev/full': No space left on device\n",
       plus(command_files, {"quantiles_table.txt", "ranks.grd", "series.grd", "series_table.txt"})},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new directory per row: with a shared one, the outputs of an earlier row would be counted
    // as written by this one.
    tests::scratch_dir fresh;
    fresh.write("series.txt", series_file);
    fresh.write("quantiles.txt", quantile_file());
    fresh.write("ranks.txt", rank_histogram_file());
    std::filesystem::create_directory(fresh.path() / "out");
    const tests::program_result result = tests::run_program(SITECHART_PATH, param_group(r.keys), fresh.path());
    EXPECT_NE(result.exit_status, 0);
    EXPECT_EQ(result.err, r.err);
    std::vector<std::string> outputs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fresh.path())) {
      const std::string name = std::filesystem::relative(entry.path(), fresh.path()).string();
      // The two conditions together pick the outputs and leave out the inputs. Command files and
      // .grd files do not end in .txt; output tables end in _table.txt, which series.txt,
      // quantiles.txt and ranks.txt do not. An input or output with another naming pattern would
      // need a change here.
      if (entry.is_regular_file() && !name.ends_with(".txt")) outputs.push_back(name);
      if (entry.is_regular_file() && name.ends_with("_table.txt")) outputs.push_back(name);
    }
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs, r.written);
  }
}

// The years 1990 to 1988 give 1988 - 1990 + 1 = -1. Unlike a span above 200 years, this is not
// refused before output begins; the run goes on until the GrADS time series is to be written.
TEST_F(SitechartRun, NegativeYearCountStopsAtTheFirstGradsRecord) {
  write_inputs();
  const tests::program_result result =
      run(with_keys(full_run_keys(), {{"year1", "1990"}, {"year2", "1988"}, {"include_rank_histograms", "f"}}));
  EXPECT_NE(result.exit_status, 0);
  EXPECT_EQ(result.err, "sitechart: cannot write 'series.grd': record number 0 below 1 (year2 - year1 + 1 = -1)\n");
  // The command files are complete, the GrADS file is created but empty,
  // and the text tables are never reached.
  EXPECT_EQ(dir.read("out/time_series_commands"), "");
  // One range line has 32 characters: "set vrange " and two numbers of ten characters and the
  // newline make 11 + 20 + 1. With no years to supply values, slot 1 is ranged by its quantiles 1
  // to 99 alone, which gives the same line as the full run, where 1.5 lies between them.
  EXPECT_EQ(dir.read("out/vrange_commands").substr(0, 32), "set vrange     -3.900   103.900\n");
  EXPECT_TRUE(dir.exists("series.grd"));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "series.grd"), 0u);
  EXPECT_FALSE(dir.exists("series_table.txt"));
  EXPECT_FALSE(dir.exists("quantiles_table.txt"));
}

// The years 1990 to 1989 give a count of 0, which is accepted. Both text tables shrink to their
// header lines, the quantile table too although its quantiles were read, while series.grd still
// holds 4 x 365 x 7 = 10220 floats.
TEST_F(SitechartRun, ZeroYearsKeepOnlyTheQuantiles) {
  write_inputs();
  const tests::program_result result = run(with_keys(full_run_keys(), {{"year1", "1990"}, {"year2", "1989"}}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir.read("series_table.txt"),
            " station@hdr:integer longitude@hdr:real latitude@hdr:real year@hdr:integer day_of_year@hdr:integer "
            "hour@hdr:integer value@body:real\n");
  EXPECT_EQ(dir.read("quantiles_table.txt"),
            " station@hdr:integer longitude@hdr:real latitude@hdr:real day_of_year@hdr:integer hour@hdr:integer "
            "q01@body:real q10@body:real q25@body:real q50@body:real q75@body:real q90@body:real q99@body:real\n");
  // Same order as in a run with years, hour then day, but with no value in front of the seven
  // quantiles.
  std::vector<float> quantiles;
  for (int hour : {0, 6, 12, 18}) {
    for (int day = 1; day <= 365; ++day) {
      for (int q : {1, 10, 25, 50, 75, 90, 99}) quantiles.push_back(quantile(q, day, hour));
    }
  }
  EXPECT_EQ(dir.read("series.grd"), tests::floats_as_bytes(quantiles));
  EXPECT_EQ(dir.read("out/time_series_commands"), "");
}

TEST_F(SitechartRun, GradsFilesAreWrittenOverInPlaceWithoutShortening) {
  write_inputs();
  // Both old files must be longer than the new contents, or there would be no tail to check. The
  // run writes 11680 floats, 46720 bytes, over the 50000, and 500 floats, 2000 bytes, over the
  // 2100.
  const std::string old_series(50000, 'x');
  const std::string old_ranks(2100, 'y');
  dir.write("series.grd", old_series);
  dir.write("ranks.grd", old_ranks);
  const tests::program_result result = run(full_run_keys());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::string series = dir.read("series.grd");
  ASSERT_EQ(series.size(), 50000u);
  EXPECT_EQ(series.substr(46720), old_series.substr(46720));
  // The first two floats are the value of day 1 at hour 0 and its first quantile.
  EXPECT_EQ(series.substr(0, 8), tests::floats_as_bytes({1.5f, 1.0f}));
  const std::string ranks = dir.read("ranks.grd");
  ASSERT_EQ(ranks.size(), 2100u);
  EXPECT_EQ(ranks.substr(2000), old_ranks.substr(2000));
  // Byte 800 is float 200, bin 1 of hour 12, so the missing slot is really written as miss and
  // does not keep the old bytes.
  EXPECT_EQ(ranks.substr(800, 8), tests::floats_as_bytes({miss, miss}));
}

// The old contents act as markers: a run that truncated, rewrote or removed one of these files
// would change them. The label file that did not exist beforehand must not appear either.
TEST_F(SitechartRun, WithoutRankHistogramsTheirOutputsAreLeftAlone) {
  write_inputs();
  dir.write("ranks.grd", "old grads");
  dir.write("ranks_table.txt", "old table");
  dir.write("out/msd_and_p-value_00", "old labels");
  // Neither the rank histogram file nor the keys of its outputs are needed.
  const param_keys keys = with_keys(full_run_keys(), {{"include_rank_histograms", ".false."},
                                                      {"rank_histogram_file", "'absent.txt'"},
                                                      {"grads_data_rank_histogram", ""},
                                                      {"txt_data_rank_histogram", ""}});
  const tests::program_result result = run(keys);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir.read("ranks.grd"), "old grads");
  EXPECT_EQ(dir.read("ranks_table.txt"), "old table");
  EXPECT_EQ(dir.read("out/msd_and_p-value_00"), "old labels");
  EXPECT_FALSE(dir.exists("out/msd_and_p-value"));
  const std::string vrange = dir.read("out/vrange_commands");
  // The last five lines, 21 characters each, are the histogram ranges. They are still written,
  // with 0.000, because histograms that hold nothing but miss have no largest frequency.
  EXPECT_EQ(vrange.substr(vrange.size() - 5 * 21), repeated("set vrange 0   0.000\n", 5));
  // Without the rank histogram file the quantile file gives the position.
  EXPECT_EQ(dir.read("out/coordinates"), "  10.500\n  50.250\n");
}

// The text of out_dir is put in front of the file names as it stands, so a directory needs its own
// slash. A value of blanks adds nothing and the files land in the working directory. The four
// prefixes give distinct names, so the rows can share a directory without one satisfying the
// checks of another.
TEST_F(SitechartRun, OutDirIsAPlainPrefix) {
  struct row {
    const char* out_dir;
    const char* vrange_file;
  };
  const row rows[] = {
      {"'out/'", "out/vrange_commands"},
      {"'plots'", "plotsvrange_commands"},  // no separator is added
      {"'   '", "vrange_commands"},
      {"'out/chart_'", "out/chart_vrange_commands"},
  };
  write_inputs();
  for (const row& r : rows) {
    SCOPED_TRACE(r.out_dir);
    const tests::program_result result = run(with_keys(full_run_keys(), {{"out_dir", r.out_dir}}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_TRUE(dir.exists(r.vrange_file));
    // 15 is the length of "vrange_commands". Cutting it off leaves the prefix, for example "plots"
    // from "plotsvrange_commands", to try with the other seven names.
    const std::string prefix = std::string(r.vrange_file).substr(0, std::string(r.vrange_file).size() - 15);
    for (const char* fixed : {"time_series_commands", "coordinates", "msd_and_p-value_00", "msd_and_p-value_06",
                              "msd_and_p-value_12", "msd_and_p-value_18", "msd_and_p-value"}) {
      EXPECT_TRUE(dir.exists(prefix + fixed)) << prefix + fixed;
    }
  }
}

// A character code takes three columns where an integer takes six, so "AB" is padded with one
// blank and a time series line has 64 characters, not 67. The header changes with it, from
// station@hdr:integer to station@hdr:string. Rank histograms are switched off, so the station and
// position come from the quantile file.
TEST_F(SitechartRun, CharacterStationCodeShortensEveryLine) {
  write_inputs();
  dir.write("quantiles.txt", quantile_file("AB"));
  const tests::program_result result =
      run(with_keys(full_run_keys(), {{"l_code_in_char", "T"}, {"include_rank_histograms", "F"}}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::string table = dir.read("series_table.txt");
  // Takes the header with its newline plus the 64 characters of the first data line.
  EXPECT_EQ(table.substr(0, table.find('\n') + 1 + 64),
            " station@hdr:string longitude@hdr:real latitude@hdr:real year@hdr:integer day_of_year@hdr:integer "
            "hour@hdr:integer value@body:real\n"
            "AB        10.500000       50.250000 1990   1  0        1.500000\n");
  const std::string quantiles = dir.read("quantiles_table.txt");
  const std::size_t first = quantiles.find('\n') + 1;
  EXPECT_EQ(quantiles.substr(0, first),
            " station@hdr:string longitude@hdr:real latitude@hdr:real day_of_year@hdr:integer hour@hdr:integer "
            "q01@body:real q10@body:real q25@body:real q50@body:real q75@body:real q90@body:real q99@body:real\n");
  EXPECT_EQ(quantiles.substr(first, quantiles.find('\n', first) + 1 - first),
            "AB        10.500000       50.250000   1  0" + fixed16(1) + fixed16(10) + fixed16(25) + fixed16(50) +
                fixed16(75) + fixed16(90) + fixed16(99) + "\n");
}

// With an empty quantile file and a rank histogram file of one header line, the station fields
// keep their initial miss. That number is too wide for the station column and for the eight
// characters of a coordinate, which fill with asterisks, but it fits the 16-character columns and
// is printed there.
TEST_F(SitechartRun, StationFieldsThatNoRecordSuppliedAreMiss) {
  write_inputs();
  dir.write("quantiles.txt", "");
  dir.write("ranks.txt", rank_histogram_file().substr(0, rank_histogram_file().find('\n') + 1));  // header only
  const tests::program_result result = run(full_run_keys());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir.read("out/coordinates"), "********\n********\n");
  const std::string table = dir.read("series_table.txt");
  const std::size_t first = table.find('\n') + 1;
  EXPECT_EQ(table.substr(first, 67), "******" + missing16_field + missing16_field + " 1990   1  0        1.500000\n");
  const std::string ranks = dir.read("ranks_table.txt");
  // The search starts one character before the final newline, so it finds the end of the line
  // before the last; adding 1 gives the start of the pooled line.
  const std::size_t pooled = ranks.rfind('\n', ranks.size() - 2) + 1;
  // The 102 fields after the hour are the MSD, the p-value and the 100 bins.
  EXPECT_EQ(ranks.substr(pooled), " ******" + repeated(missing16_field, 2) + " 24" +
                                      repeated(missing16_field, 102) + "\n");
  EXPECT_EQ(dir.read("out/msd_and_p-value"),
            "set strsiz 0.17\nset string 1 l 4 0\n  draw string 1.3 &0 MSD=*****\n"
            "  draw string 3.0 &0 p-value=*****\n");
}

// The rank histogram file, read after the quantile file, writes the station
// fields over those of the last quantile record only as far as its lines
// supply them: here one line that goes bad after its longitude.
TEST_F(SitechartRun, RankHistogramLinesWriteOverTheQuantileStationFields) {
  write_inputs();
  const std::string header = rank_histogram_file().substr(0, rank_histogram_file().find('\n') + 1);
  // Reading stops at "north", where a latitude is due. The station 54321 and the longitude 11 have
  // been taken by then, and the latitude 50.25 remains from the quantile file, so the output mixes
  // both sources.
  dir.write("ranks.txt", header + " 54321       11.000000     north  0\n");
  const tests::program_result result = run(full_run_keys());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir.read("out/coordinates"), "  11.000\n  50.250\n");
  const std::string ranks = dir.read("ranks_table.txt");
  const std::size_t first = ranks.find('\n') + 1;
  // The 42 characters run up to the hour: 7 for the station with its extra blank, 2 x 16 for the
  // position and 3 for the hour.
  EXPECT_EQ(ranks.substr(first, 42), "  54321       11.000000       50.250000  0");
}

}  // namespace

// A quantile file of which no record can be read, most often a station field
// that does not match l_code_in_char, is worth a warning; the run goes on as before.
TEST_F(SitechartRun, UnreadableQuantileFileIsWarnedAbout) {
  struct row {
    const char* name;
    std::string quantiles;
    bool code_in_char;
    const char* expected_err;
  };
  // The rows keep pointers into this string, so it must be declared before them and stay unchanged
  // while they are in use.
  const std::string warning =
      "sitechart: warning: no record of quantile_file 'quantiles.txt' could be read (is l_code_in_char right?)\n";
  // What counts is whether a record could be read, not whether it was stored. The last row has one
  // readable record, for 29 February, which no day of the year takes up, and so it gives no
  // warning.
  const row rows[] = {
      {"empty file", "", false, warning.c_str()},
      {"letter codes read as integers", quantile_file("ABC"), false, warning.c_str()},
      {"integer codes read as letters", quantile_file(), true, ""},  // "123" is a valid three-character code
      {"records that are all stored elsewhere", "12345 10.5 50.25 2 29 0" + repeated(" 1", 99) + "\n", false, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Restores the whole set of inputs; the next line then replaces the quantile file, so the
    // order of the two matters.
    write_inputs();
    dir.write("quantiles.txt", r.quantiles);
    const tests::program_result result =
        run(with_keys(full_run_keys(), {{"l_code_in_char", r.code_in_char ? ".true." : ".false."}}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, r.expected_err);
    EXPECT_TRUE(dir.exists("quantiles_table.txt"));
  }
}

// What the time series holds beyond its values is said on standard error;
// the run goes on and writes its outputs.
TEST_F(SitechartRun, WarnsAboutASeriesWithoutRecordsLinesThatLoseAValueAndTiedValues) {
  struct row {
    const char* name;
    std::string series;
    std::string expected_err;
  };
  // The common ending of the tie message, kept apart from the part with the percentage and the
  // counts.
  const std::string tied_meaning =
      " equal one of their quantiles, as rounded values and quantiles estimated from them do; each goes to the bin "
      "above, so the rank histogram becomes a comb and its MSD measures the rounding as much as the fit. siteboot "
      "rounds its samples as the values are rounded, so that the p-value judges the comb fairly without dithering\n";
  // Ties are judged against the quantiles of the same day and hour. At hour 0 these are 1 to 99,
  // so 5.0 and 7.0 are ties; at hour 6 they are 7 to 105 and 8.5 is not, which makes 2 of 3, or
  // 66.7 %. In the last row the quantiles in force are 2, 4, 6 and so on, so 7.0 ties with none.
  // The other rows use values ending in .5, so that no tie warning joins the one under test.
  const row rows[] = {
      {"ISO dates", "1990-01-01,1.5\n1990-01-02,2.5\n",
       "sitechart: warning: not one record of sim_file 'series.txt' could be read as year month day hour value "
       "(whole numbers for the date and hour, then the value, separated by blanks or commas): line 1 reads "
       "'1990-01-01,1.5'\n"},
      {"a missing value written by pandas", "1990,1,1,0,\n1990,1,2,0,1.5\n",
       "sitechart: warning: 1 record of sim_file 'series.txt' skipped: a line ends in a comma before the five "
       "values year month day hour value, as a CSV writer leaves a missing value (first on line 1)\n"},
      {"a record over two lines", "1990 1 1 0 1.5\n1990 1 2 0\n2.5\n",
       "sitechart: warning: 1 record of sim_file 'series.txt' goes on over the next line to find its five values "
       "(first from line 2); if the file holds one record a line, a value is missing there\n"},
      // 5 and 7 are quantiles that are not drawn: every one of the 99 counts.
      {"values on their quantiles", "1990 1 1 0 5.0\n1990 1 2 0 7.0\n1990 1 3 6 8.5\n",
       "sitechart: warning: 66.7 % of the values of sim_file 'series.txt' (2 of 3)" + tied_meaning},
      // 7 is the first quantile of the first record for 1 March at 6, not of the one that replaces it.
      {"a quantile record replaced", "1990 3 1 6 7.0\n1990 1 1 0 1.5\n", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    write_inputs();
    dir.write("series.txt", r.series);
    const tests::program_result result = run(full_run_keys());
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, r.expected_err);
    EXPECT_TRUE(dir.exists("series_table.txt"));
  }
}

// A day that lacks its quantiles leaves the plot range to the days that have them.
TEST_F(SitechartRun, DayWithoutQuantilesKeepsThePlotRange) {
  write_inputs();
  std::string quantiles = quantile_file();
  // Drop every record of 15 January.
  std::string kept;
  std::size_t start = 0;
  // Copies the text line by line, newline included. The text must end in a newline, as
  // quantile_file ensures: without one, find would fail, end would wrap round to 0 and the loop
  // would not finish.
  while (start < quantiles.size()) {
    const std::size_t end = quantiles.find('\n', start) + 1;
    const std::string line = quantiles.substr(start, end - start);
    // Searching backwards from position 0 can match at the start of the line alone, so this is a
    // test for the prefix. It drops the five records of the day, one for each hour.
    if (line.rfind("12345 10.5 50.25 1 15 ", 0) != 0) kept += line;
    start = end;
  }
  dir.write("quantiles.txt", kept);
  const tests::program_result result = run(full_run_keys());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string ranges = dir.read("out/vrange_commands");
  // The ranges equal those of the full run, because the other days have the same lowest and
  // highest quantiles. If the miss of 15 January took part, it would drag the lower bounds down to
  // millions below zero.
  EXPECT_EQ(ranges.substr(0, 4 * 32),
            "set vrange     -3.900   103.900\n"
            "set vrange    -12.262   208.012\n"
            "set vrange     -2.400   116.400\n"
            "set vrange     14.100   121.900\n");
}

}  // namespace sitechart
