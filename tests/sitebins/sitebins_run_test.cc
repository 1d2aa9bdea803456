// End-to-end runs of the real sitebins on small files in a scratch directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/free_record.h"
#include "common/input_records.h"
#include "common/text_source.h"
#include "tests/support/test_support.h"

namespace sitebins {

namespace {

// The build supplies the path as a macro. Each test starts the program afresh and judges it by its
// exit status, its two output streams and the files it leaves in the scratch directory.
const std::string sitebins = SITEBINS_PATH;

// The 99 quantiles q(k) = k for every listed month, day and hour.
std::string quantile_records(std::string_view station, const std::vector<std::array<int, 3>>& cells) {
  std::string text;
  for (const auto& [month, day, hour] : cells) {
    // Each record carries the position 10.5 50.25. Outputs show it when no bootstrap record has
    // supplied station fields of its own, so it tells the two sources apart.
    text += tests::quantile_record(std::string(station) + " 10.5 50.25", month, day, hour);
  }
  return text;
}

// The param group of a run on the files above, with `changes` as tests::with_keys takes them.
std::string param_group(const tests::param_keys& changes = {}) {
  // Without changes the hour set is 0, 6, 12, 18 and the date window 2000/1 to 2000/12; the
  // expected messages and lines below rest on these values.
  return tests::param_group(tests::with_keys(tests::sitebins_keys(), changes));
}

// Right-aligns the text in 16 columns. It must not be longer than 16 characters, as the
// subtraction is unsigned; the longest used here, -9990000.000000, has 15 and so keeps one blank
// before it.
std::string field16(std::string_view text) { return std::string(16 - text.size(), ' ') + std::string(text); }

// The 100 frequency fields: the listed bins (1-based) hold their texts, the others `rest`.
std::string bins(const std::map<int, std::string_view>& listed, std::string_view rest = "0.000000") {
  // Gives 100 * 16 = 1600 characters, so a comparison with it covers the whole tail of a data
  // line, the bins that should be empty included.
  std::string fields;
  for (int bin = 1; bin <= 100; ++bin) {
    const auto found = listed.find(bin);
    fields += field16(found != listed.end() ? found->second : rest);
  }
  return fields;
}

// The two headers differ only in the type of the station column, which follows l_code_in_char.
const std::string integer_header = " station@hdr:integer longitude@hdr:real latitude@hdr:real hour@hdr:integer"
                                   " total_number@body:real msd@body:real p_value@body:real" +
                                   tests::bin_columns() + "\n";
const std::string string_header = " station@hdr:string longitude@hdr:real latitude@hdr:real hour@hdr:integer"
                                  " total_number@body:real msd@body:real p_value@body:real" +
                                  tests::bin_columns() + "\n";

// Two days at the four hours of the default hour set. Values at these times find quantiles, so a
// test can go on to what happens after the lookup.
const std::vector<std::array<int, 3>> jan_1_and_2 = {{1, 1, 0},  {1, 1, 6},  {1, 1, 12}, {1, 1, 18},
                                                     {1, 2, 0},  {1, 2, 6},  {1, 2, 12}, {1, 2, 18}};

// A run that stopped before writing: status 1, these messages, and neither
// the rank histogram file nor the GrADS file made.
void expect_stopped_without_outputs(const tests::program_result& run, const tests::scratch_dir& dir,
                                    const std::string& out, const std::string& err) {
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.err, err);
  // A file that exists but is empty would also fail here: the outputs must not even be opened
  // before the input has proved usable.
  EXPECT_FALSE(dir.exists("out.txt"));
  EXPECT_FALSE(dir.exists("out.grd"));
}

TEST(SitebinsRun, writes_every_hour_and_the_pooled_line) {
  tests::scratch_dir dir;
  // The header of words and the record for month 13 are passed over without a message, as the
  // exact text expected on the error stream shows.
  dir.write("q.txt", "station lon lat month day hour q01 q02\n" + quantile_records("12345", jan_1_and_2) +
                         "12345 10.5 50.25 13 1 0 1 2 3\n");
  // With q(k) = k a value's bin is one more than the number of quantiles at or below it: at hour 0
  // the values 0.5, 1.0, 50.0 and 99.0 go to bins 1, 2, 51 and 100, a quarter each.
  dir.write("series.txt",
            "2000 1 1 0 0.5\n"
            "2000,1,1,0,1.0\n"
            "2000 1 2 0\n   50.0\n"  // one record over two lines
            "2000 1 2 0 99.0 trailing words are dropped\n"
            "2000 1 1 6 10.0\n2000 1 2 6 10.0\n"
            "2000 1 1 12 0.5\n2000 1 2 12 1000.0\n"
            "2000 1 1 18 37.5\n"
            // Not selected: off the hour set, outside the window, missing, NaN.
            "2000 1 1 3 5.0\n1999 12 31 0 5.0\n2001 1 1 0 5.0\n"
            "2000 1 1 0 -9990000.0\n2000 1 1 0 9990000.0\n2000 1 1 0 -12345678.0\n2000 1 1 0 NaN\n"
            // Bad records: a decimal point in the hour, a month outside the year.
            "2000 1 1 6.5 5.25\n2000 13 1 0 5.0\n2000 1 0 0 5.0\n");
  // Four of the five samples are good; the one numbered x is left out of the divisor too. A
  // p-value is the share of samples whose MSD is at least the run's own. At hour 0 that is
  // 24.000023 and 30 against 24.000023, so 2 / 4 = 0.5: a tie counts. At hour 12 only 50 reaches
  // 49.000023, so 0.25.
  dir.write("boot.txt",
            "4711 7.25 51.5 1 24.0 99.5 49.0 99.0 19.0\n"
            "4711 7.25 51.5 2 24.000023 99.000191 50 100 19.312521\n"
            "4711 7.25 51.5 x 1 1 1 1 1\n"
            "4711 7.25 51.5 3 30 1 1 1 1\n"
            "4711 7.25 51.5 4 1 1 1 1 100\n");

  const tests::program_result run = tests::run_program(sitebins, param_group(), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // Five of the nine selected values equal a quantile: 1.0, 50.0, 99.0 and 10.0 twice, hence 55.6
  // %. The other tests use values such as 5.5 where they want an error stream without this
  // warning.
  EXPECT_EQ(run.err,
            "sitebins: warning: 1 record of infile 'series.txt' goes on over the next line to find its five values "
            "(first from line 3); if the file holds one record a line, a value is missing there\n"
            "sitebins: warning: 55.6 % of the values of infile 'series.txt' (5 of 9) equal one of their quantiles, "
            "as rounded values and quantiles estimated from them do; each goes to the bin above, so the rank "
            "histogram becomes a comb and its MSD measures the rounding as much as the fit. siteboot rounds its "
            "samples as the values are rounded, so that the p-value judges the comb fairly without dithering\n");
  // The station fields are those of the last bootstrap record.
  const std::string station = "   4711        7.250000       51.500000 ";
  // The MSD is the mean over the bins of (percent - 1) squared: hour 0 has four bins at 25 %, so
  // (4 * 24 * 24 + 96) / 100 = 24, and the odd last digits are rounding. The pooled line averages
  // the hourly frequencies without weighting them by their counts: bin 1 is (0.25 + 0 + 0.5 + 0) /
  // 4 = 0.1875, though it holds 2 of the 9 values.
  EXPECT_EQ(dir.read("out.txt"),
            integer_header +
            station + " 0      4       24.000023        0.500000" +
                bins({{1, "0.250000"}, {2, "0.250000"}, {51, "0.250000"}, {100, "0.250000"}}) + "\n" +
            station + " 6      2       99.000191        0.500000" + bins({{11, "1.000000"}}) + "\n" +
            station + "12      2       49.000023        0.250000" + bins({{1, "0.500000"}, {100, "0.500000"}}) + "\n" +
            station + "18      1       99.000137        0.250000" + bins({{38, "1.000000"}}) + "\n" +
            station + "24      9       19.312521        0.500000" +
                bins({{1, "0.187500"}, {2, "0.062500"}, {11, "0.250000"}, {38, "0.250000"}, {51, "0.062500"},
                      {100, "0.187500"}}) + "\n");
  // grads_out is not switched on in this group, so no GrADS file may appear.
  EXPECT_FALSE(dir.exists("out.grd"));
}

TEST(SitebinsRun, marks_an_hour_without_values_and_the_pooled_line_missing) {
  tests::scratch_dir dir;
  dir.write("q.txt", quantile_records("AB", jan_1_and_2));
  // Hour 6 gets no value. That alone makes the pooled histogram missing, although the pooled line
  // still counts the three values of the other hours.
  dir.write("series.txt", "2000 1 1 0 0.5\n2000 1 1 12 0.5\n2000 1 1 18 0.5\n");
  dir.write("boot.txt", "");  // no sample: every p-value is 0 / 0

  const tests::program_result run = tests::run_program(sitebins, param_group({{"l_code_in_char", ".true."}}), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // With no bootstrap record the station fields come from the quantile file, here with the letter
  // code AB.
  const std::string station = " AB        10.500000       50.250000 ";
  const std::string one_in_bin_1 = "       99.000214             NaN" + bins({{1, "1.000000"}}) + "\n";
  EXPECT_EQ(dir.read("out.txt"),
            string_header +
            station + " 0      1" + one_in_bin_1 +
            station + " 6      0 -9990000.000000             NaN" + bins({}, "-9990000.000000") + "\n" +
            station + "12      1" + one_in_bin_1 +
            station + "18      1" + one_in_bin_1 +
            station + "24      3 -9990000.000000             NaN" + bins({}, "-9990000.000000") + "\n");
}

TEST(SitebinsRun, rounds_hours_and_carries_dates_before_selecting) {
  tests::scratch_dir dir;
  // Only the cells that the rounded times need are filled. A value looked up under its unrounded
  // date, such as 30 November, would meet missing quantiles and stop the run.
  dir.write("q.txt", quantile_records("1", {{2, 28, 0}, {3, 1, 0}, {12, 1, 0}, {12, 1, 6}, {12, 31, 18}}));
  // The window runs from 2000/12 to 2004/2 and applies to the rounded time. So 30 November at 23h
  // comes in as 1 December, while 29 February 2004 at 22h drops out as 1 March. Five of the seven
  // values remain: three at hour 0, one at 6 and one at 18.
  dir.write("series.txt",
            "2004 2 28 21 0.5\n"    // 29 February 2004 at 0, with the quantiles of 28 February
            "2003 2 28 21 1.5\n"    // 1 March 2003 at 0
            "2004 2 29 22 2.5\n"    // 1 March 2004: after the window
            "2000 11 30 23 5.5\n"   // 1 December 2000 at 0
            "2000 12 31 17 99.5\n"  // 31 December 2000 at 18
            "2000 12 1 3 3.5\n"     // half-way: 6
            "2000 11 30 20 7.5\n");  // 30 November at 18: before the window
  // The single sample has an MSD of 0 everywhere, which no hour with values stays down to, so
  // those p-values are 0 / 1 = 0.
  dir.write("boot.txt", "1 0 0 0 0 0 0 0 0\n");
  const tests::program_result run = tests::run_program(
      sitebins, param_group({{"year1", "2000"}, {"month1", "12"}, {"year2", "2004"}, {"month2", "2"}, {"l_round_hour", "T"}}),
      dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string station = "      1        0.000000        0.000000 ";
  const std::string out = dir.read("out.txt");
  const std::string expected_hour_0 =
      station + " 0      3       32.333294        0.000000" + bins({{1, "0.333333"}, {2, "0.333333"}, {6, "0.333333"}}) + "\n";
  const std::string expected_hour_6 = station + " 6      1       99.000206        0.000000" + bins({{4, "1.000000"}}) + "\n";
  // The lines are checked one after the other, with line as the offset where the next one starts;
  // a full comparison moves it by the length of the expected text, a partial one by searching for
  // the newline.
  ASSERT_EQ(out.substr(0, out.find('\n') + 1), integer_header);
  std::size_t line = integer_header.size();
  EXPECT_EQ(out.substr(line, expected_hour_0.size()), expected_hour_0);
  line += expected_hour_0.size();
  EXPECT_EQ(out.substr(line, expected_hour_6.size()), expected_hour_6);
  line += expected_hour_6.size();
  // The first 49 characters of a data line are 40 of station fields, 2 of hour and 7 of count. The
  // MSD takes it to 65 and the p-value to 81, where the bins start.
  EXPECT_EQ(out.substr(line, 49), station + "12      0");
  line = out.find('\n', line) + 1;
  EXPECT_EQ(out.substr(line, 81), station + "18      1       99.000000        0.000000");
  line = out.find('\n', line) + 1;
  EXPECT_EQ(out.substr(line, 65), station + "24      5 -9990000.000000");
}

TEST(SitebinsRun, an_empty_hour_set_writes_the_header_and_a_flat_zero_pooled_line) {
  tests::scratch_dir dir;
  dir.write("q.txt", quantile_records("1", jan_1_and_2));
  dir.write("series.txt", "2000 1 1 0 5.0\n");
  // A record holds the station, its position, the sample number, one MSD for each hour and the
  // pooled one. Without hours that makes five values.
  dir.write("boot.txt", "3 1.25 -2.5 0 1.5\n3 1.25 -2.5 0 0.5\n");  // the pooled MSD alone
  // Counting up by 6 from 18 passes 0 at once, so the hour set is empty and the one value of the
  // series is not selected.
  const tests::program_result run = tests::run_program(
      sitebins, param_group({{"hour1", "18"}, {"hour2", "0"}, {"grads_out", "T"}}), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // Every bin is 0 and so 1 % short of flat, which makes the MSD 1 but for rounding. Of the
  // samples 1.5 and 0.5 only the first reaches it, hence the p-value 0.5.
  EXPECT_EQ(dir.read("out.txt"), integer_header + "      3        1.250000       -2.500000 24      0        0.999999        0.500000" +
                                     bins({}) + "\n");
  // A block is 5 leading values and 100 bins, each a float of 4 bytes.
  EXPECT_EQ(dir.read("out.grd").size(), 105u * 4);  // the pooled block is block 0
}

TEST(SitebinsRun, a_value_that_meets_missing_quantiles_stops_the_run_with_status_1_naming_the_cell_and_the_line) {
  struct row {
    const char* name;
    std::string quantiles;
    std::string series;
    std::string err;
  };
  // Quantiles for a single day and hour: the first value of a series can be ranked and a later one
  // cannot, which shows that a good start does not lead to partial output.
  const std::string january_1 = quantile_records("1", {{1, 1, 0}});
  const row rows[] = {
      {"a day the file lacks", january_1, "2000 1 1 0 5.0\n2000 1 2 0 5.0\n",
       "sitebins: no quantiles for month 1, day 2, hour 0 in quantile_file 'q.txt', needed by the value on line 2 of "
       "infile 'series.txt'\n"},
      {"a day the calendar lacks", january_1, "2000 4 31 0 5.0\n",
       "sitebins: no quantiles for month 4, day 31, hour 0 in quantile_file 'q.txt', needed by the value on line 1 of "
       "infile 'series.txt'\n"},
      {"a record over two lines: the line where it ends", january_1, "2000 1 1 0 5.0\n2000 1\n 3 0 5.0\n",
       "sitebins: no quantiles for month 1, day 3, hour 0 in quantile_file 'q.txt', needed by the value on line 3 of "
       "infile 'series.txt'\n"},
      {"letter codes read as integers", quantile_records("ABC", {{1, 1, 0}}), "2000 1 1 0 5.0\n",
       "sitebins: not one record of quantile_file 'q.txt' could be read (is l_code_in_char right?): no quantiles "
       "for month 1, day 1, hour 0, needed by the value on line 1 of infile 'series.txt'\n"},
      {"an empty quantile file", "", "1999 12 31 18 5.0\n2000 1 1 6 5.0\n",
       "sitebins: not one record of quantile_file 'q.txt' could be read (is l_code_in_char right?): no quantiles "
       "for month 1, day 1, hour 6, needed by the value on line 2 of infile 'series.txt'\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tests::scratch_dir dir;
    dir.write("q.txt", r.quantiles);
    dir.write("series.txt", r.series);
    dir.write("boot.txt", "1 0 0 0 0 0 0 0 0\n");
    const tests::program_result run = tests::run_program(sitebins, param_group({{"grads_out", "T"}}), dir.path());
    // This stop also prints a line on standard output, unlike the refusals that pass an empty text
    // here.
    expect_stopped_without_outputs(run, dir, " Quantiles missing!?\n", r.err);
  }
}

// A bootstrap file made for another hour set is read out of step without any
// failure; its first record, which should fill its first line, gives it away.
TEST(SitebinsRun, a_bootstrap_file_made_for_another_hour_set_is_warned_about) {
  struct row {
    const char* name;
    std::string boot;
    bool warned;
  };
  // Nine values are the station, longitude, latitude and sample number, four hourly MSDs and the
  // pooled one.
  const std::string warning =
      "sitebins: warning: the first record of msd_bootstrap_file 'boot.txt' does not end at the end of its first "
      "line: was it made for another hour set? This one needs 9 values a record\n";
  // A file for three hours has 8 values a line, so the first record runs on into the second line;
  // one for five hours has 10 and leaves a value over. The warning goes by the line end alone, so
  // a good record split over two lines sets it off too. The repeat 4*0.25 stands for four values
  // and brings that line to 9.
  const row rows[] = {
      {"made for these four hours", "1 0 0 1 0.1 0.2 0.3 0.4 0.5\n1 0 0 2 0.1 0.2 0.3 0.4 0.5\n", false},
      {"after blank lines and a header", "\n  \nstation lon lat n msd00 msd06 msd12 msd18 pooled\n"
                                         "1 0 0 1 0.1 0.2 0.3 0.4 0.5\n", false},
      {"written with repeats and commas", "1, 0, 0, 1, 4*0.25, 0.5\n", false},
      {"empty", "", false},
      {"made for three hours", "1 0 0 1 0.1 0.2 0.3 0.5\n1 0 0 2 0.1 0.2 0.3 0.5\n", true},
      {"made for five hours", "1 0 0 1 0.1 0.2 0.3 0.4 0.45 0.5\n", true},
      {"one record over two lines", "1 0 0 1\n0.1 0.2 0.3 0.4 0.5\n", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tests::scratch_dir dir;
    dir.write("q.txt", quantile_records("1", {{1, 1, 0}, {1, 1, 6}, {1, 1, 12}, {1, 1, 18}}));
    // Every hour has a value, and 5.5 lies between two quantiles, so no other warning can mix with
    // the one under test.
    dir.write("series.txt", "2000 1 1 0 5.5\n2000 1 1 6 5.5\n2000 1 1 12 5.5\n2000 1 1 18 5.5\n");
    dir.write("boot.txt", r.boot);
    const tests::program_result run = tests::run_program(sitebins, param_group(), dir.path());
    // The mismatch is only warned about: the run still succeeds and writes all its lines.
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, r.warned ? warning : "");
    const std::string out = dir.read("out.txt");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6) << "the header, four hours and the pooled line";
  }
}

// Every reader keeps a bad record's values before its bad one; a bad line
// before the first bootstrap record is no exception, and the outputs carry
// the station fields it left.
TEST(SitebinsRun, a_bad_bootstrap_line_leaves_its_station_fields_before_the_bad_value) {
  struct row {
    const char* name;
    std::string boot;
    std::string station;
  };
  // In the first row -3.5 is no whole number, so the record is bad, but its first three values
  // have already been taken. In the second the empty fields of the good record leave the position
  // as the bad line set it. In the third the first word already fails, so the fields of the
  // quantile file stand. 177.8989 prints as 177.898895 because it is held in single precision.
  const row rows[] = {
      {"the only line, its sample number not an integer", "-99999 177.8989 40.5 -3.5 0.1 0.2 0.3 0.4 0.5\n",
       " -99999      177.898895       40.500000 "},
      {"before a good record that leaves the position empty",
       "-99999 177.8989 40.5 -3.5 0.1 0.2 0.3 0.4 0.5\n7,,,1,0.1,0.2,0.3,0.4,0.5\n",
       "      7      177.898895       40.500000 "},
      {"a header of words: nothing read", "station lon lat n msd00 msd06 msd12 msd18 pooled\n",
       "      1       10.500000       50.250000 "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tests::scratch_dir dir;
    dir.write("q.txt", quantile_records("1", {{1, 1, 0}, {1, 1, 6}, {1, 1, 12}, {1, 1, 18}}));
    dir.write("series.txt", "2000 1 1 0 5.0\n2000 1 1 6 5.0\n2000 1 1 12 5.0\n2000 1 1 18 5.0\n");
    dir.write("boot.txt", r.boot);
    const tests::program_result run = tests::run_program(sitebins, param_group(), dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string out = dir.read("out.txt");
    std::size_t line = out.find('\n') + 1;
    // The hour lines and the pooled line must all carry the same station fields. The step of the
    // loop moves on to the next line start.
    for (int i = 0; i < 5; ++i, line = out.find('\n', line) + 1) {
      EXPECT_EQ(out.substr(line, r.station.size()), r.station) << "data line " << i + 1;
    }
  }
}

// A verdict needs values: a file of which not one record can be read stops
// the run before anything is written.
TEST(SitebinsRun, a_time_series_without_one_readable_record_stops_the_run_naming_the_file_and_its_first_line) {
  struct row {
    const char* name;
    std::string series;
    std::string shown;
  };
  // The prefix has 21 characters, so the line has 121; the message shows the first 80, with 59 of
  // the sevens, and then three dots.
  const std::string long_line = "2000-01-01T00:00:00Z;" + std::string(100, '7');
  // Blank lines are counted but not shown: in the second row the header is the third line and is
  // quoted as such. A file of nothing but blank lines is reported like an empty one.
  const row rows[] = {
      {"ISO dates", "2000-01-01 00:00,5.5\n2000-01-02 00:00,6.5\n", "line 1 reads '2000-01-01 00:00,5.5'"},
      {"a CSV header and its rows", "\n  \ndate,tmax\n2000-01-01,5.5\n", "line 3 reads 'date,tmax'"},
      {"a long line, shortened", long_line + "\n", "line 1 reads '" + long_line.substr(0, 80) + "...'"},
      {"an empty file", "", "it is empty or blank"},
      {"blank lines", "\n \t\n", "it is empty or blank"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tests::scratch_dir dir;
    dir.write("q.txt", quantile_records("1", jan_1_and_2));
    dir.write("series.txt", r.series);
    // The bootstrap file is sound, so the time series is the only thing that can stop this run.
    dir.write("boot.txt", "1 0 0 0 0 0 0 0 0\n");
    const tests::program_result run = tests::run_program(sitebins, param_group({{"grads_out", "T"}}), dir.path());
    expect_stopped_without_outputs(
        run, dir, "",
        "sitebins: not one record of infile 'series.txt' could be read as year month day hour value (whole "
        "numbers for the date and hour, then the value, separated by blanks or commas): " + r.shown + "\n");
  }
}

// Records read but not one selected, or hours of the set left without a
// value: the run goes on as before, and says why its histograms are empty.
TEST(SitebinsRun, warns_with_the_counts_when_no_value_or_no_value_of_an_hour_is_selected) {
  struct row {
    const char* name;
    std::string series;
    std::string err;
  };
  const std::string none = "sitebins: warning: no value of infile 'series.txt' was selected: ";
  // Each record is counted under one reason only, so the counts add up to the records read. 2001 1
  // 2 3 fails both the window and the hour set and is counted under the hour set. The clause about
  // the calendar appears only when there is such a record.
  const row rows[] = {
      {"a series at another hour", "2000 1 1 3 5.5\n2000 1 2 9 5.5\n",
       none + "2 records read, 0 outside the date window (2000/1 to 2000/12), 2 outside the hour set, 0 missing "
              "values\n"},
      {"a window outside the data", "1999 1 1 0 5.5\n2001 1 2 6 5.5\n2001 1 2 3 5.5\n",
       none + "3 records read, 2 outside the date window (2000/1 to 2000/12), 1 outside the hour set, 0 missing "
              "values\n"},
      {"missing values and a day outside the calendar", "2000 1 1 0 -9990000.0\n2000 1 1 6 9999999.0\n2000 1 32 0 5.5\n",
       none + "3 records read, 0 outside the date window (2000/1 to 2000/12), 0 outside the hour set, 2 missing "
              "values, 1 with a month or day outside the calendar\n"},
      {"two hours without a value", "2000 1 1 0 5.5\n2000 1 1 12 5.5\n",
       "sitebins: warning: no value of infile 'series.txt' at hours 6, 18 of the hour set: their rank histograms "
       "are missing\n"},
      {"one hour without a value", "2000 1 1 0 5.5\n2000 1 1 12 5.5\n2000 1 1 18 5.5\n",
       "sitebins: warning: no value of infile 'series.txt' at hour 6 of the hour set: its rank histogram is "
       "missing\n"},
      {"every hour", "2000 1 1 0 5.5\n2000 1 1 6 5.5\n2000 1 1 12 5.5\n2000 1 1 18 5.5\n", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tests::scratch_dir dir;
    dir.write("q.txt", quantile_records("1", jan_1_and_2));
    dir.write("series.txt", r.series);
    dir.write("boot.txt", "1 0 0 0 0 0 0 0 0\n");
    const tests::program_result run = tests::run_program(sitebins, param_group(), dir.path());
    // Empty histograms are a result and not a failure: the status stays 0 and the output has its
    // full number of lines.
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, r.err);
    const std::string out = dir.read("out.txt");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6) << "the header, four hours and the pooled line";
  }
}

// pandas writes a missing value as an empty last field: that record is
// skipped, and the next line keeps its own date and value.
TEST(SitebinsRun, a_line_ending_in_a_comma_is_skipped_and_the_next_record_keeps_its_value) {
  tests::scratch_dir dir;
  dir.write("q.txt", quantile_records("1", jan_1_and_2));
  dir.write("series.txt",
            "year,month,day,hour,value\n"
            "2000,1,1,0,\n"
            "2000,1,2,0,5.5\n"
            "2000,1,1,6,,\n"
            "2000,1,2,6,7.5\n"
            "2000,1,1,12,50.5\n"
            "2000,1,1,18,\n"
            "2000,1,2,18,60.5\n");
  dir.write("boot.txt", "1 0 0 0 0 0 0 0 0\n");
  const tests::program_result run = tests::run_program(sitebins, param_group(), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err,
            "sitebins: warning: 3 records of infile 'series.txt' skipped: a line ends in a comma before the five "
            "values year month day hour value, as a CSV writer leaves a missing value (first on line 2)\n");
  const std::string out = dir.read("out.txt");
  const std::string station = "      1        0.000000        0.000000 ";
  std::size_t line = out.find('\n') + 1;
  // Each hour keeps just its good record, so the count is 1 and one bin holds everything: 5.5 goes
  // to bin 6, 7.5 to 8, 50.5 to 51 and 60.5 to 61.
  for (const auto& [hour, bin] : {std::pair{" 0", 6}, {" 6", 8}, {"12", 51}, {"18", 61}}) {
    SCOPED_TRACE(hour);
    const std::string text = out.substr(line, out.find('\n', line) - line);
    EXPECT_EQ(text.substr(0, 49), station + hour + "      1");
    EXPECT_EQ(text.substr(81), bins({{bin, "1.000000"}}));
    line = out.find('\n', line) + 1;
  }
}

TEST(SitebinsRun, leap_days_take_the_quantiles_of_28_february_unless_a_later_record_says_otherwise) {
  tests::scratch_dir dir;
  std::string q = quantile_records("1", {{2, 28, 0}});
  // A 29 February record for hour 6 stays: no 28 February record of hour 6 follows it.
  const std::string leap = tests::quantile_record("1 10.5 50.25", 2, 29, 6, 100);
  // A 28 February record fills 29 February at its own hour only, so the records for hours 0 and 12
  // leave the one for hour 6 alone although they come after it.
  dir.write("q.txt", leap + q + quantile_records("1", {{2, 28, 12}}));
  dir.write("series.txt", "2004 2 29 0 50.5\n2004 2 29 6 150.5\n2004 2 29 12 0.5\n");
  dir.write("boot.txt", "");
  const tests::program_result run =
      tests::run_program(sitebins, param_group({{"hour2", "12"}, {"year1", "2004"}, {"year2", "2004"}}), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string out = dir.read("out.txt");
  const auto line_of = [&](int n) {
    std::size_t begin = 0;
    for (int i = 0; i < n; ++i) begin = out.find('\n', begin) + 1;
    return out.substr(begin, out.find('\n', begin) - begin);
  };
  EXPECT_EQ(line_of(1).substr(81), bins({{51, "1.000000"}}));
  EXPECT_EQ(line_of(2).substr(81), bins({{51, "1.000000"}}));
  EXPECT_EQ(line_of(3).substr(81), bins({{1, "1.000000"}}));
}

TEST(SitebinsRun, writes_the_grads_file_in_blocks_of_105_in_place) {
  tests::scratch_dir dir;
  dir.write("q.txt", quantile_records("7", jan_1_and_2));
  // The bins are 1 at hour 0, 2 and 3 at hour 6 with half the values each, 4 at hour 12 and 5 at
  // hour 18.
  dir.write("series.txt", "2000 1 1 0 0.5\n2000 1 1 6 1.5\n2000 1 1 6 2.5\n2000 1 1 12 3.5\n2000 1 1 18 4.5\n");
  // Each sample MSD of 99.5 lies above what the hours can reach here (99 with all values in one
  // bin), so the p-value of hour 6 is 1.
  dir.write("boot.txt", "7 1.5 2.5 0 99.5 99.5 99.5 99.5 99.5\n");
  // An older, longer file keeps its tail.
  dir.write("out.grd", std::string(600 * 4, '\x7f'));
  // The blocks follow the order of the hour set, which counts down here, and not the order of the
  // hours in the day.
  const tests::program_result run =
      tests::run_program(sitebins, param_group({{"grads_out", ".true."}, {"hour1", "18"}, {"hour2", "0"}, {"hour_step", "-6"}}),
                  dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string grd = dir.read("out.grd");
  // Four hours and the pooled block make 5 * 105 = 525 floats. The size must stay at 600, which
  // shows that the file is overwritten in place and not truncated.
  ASSERT_EQ(grd.size(), 600u * 4);
  // Records are numbered from 1, as in r = 105 * block + position. In a block, positions 1 and 2
  // are longitude and latitude, 3 the count, 5 the p-value and 5 + b bin b. The bytes are copied
  // out because the text need not be aligned for a float.
  const auto record = [&](int r) {
    float value;
    std::memcpy(&value, grd.data() + 4 * (r - 1), 4);
    return value;
  };
  // Hour 18 is block 0, 12 block 1, 6 block 2, 0 block 3, the pooled block 4.
  EXPECT_EQ(record(1), 1.5f);
  EXPECT_EQ(record(2), 2.5f);
  EXPECT_EQ(record(3), 1.0f);          // one value at 18
  EXPECT_EQ(record(105 * 2 + 3), 2.0f);  // two values at 6
  EXPECT_EQ(record(105 * 2 + 5), 1.0f);  // p-value of hour 6
  EXPECT_EQ(record(105 * 2 + 5 + 2), 0.5f);  // bin 2 of hour 6
  EXPECT_EQ(record(105 * 3 + 5 + 1), 1.0f);  // bin 1 of hour 0
  EXPECT_EQ(record(105 * 4 + 3), 5.0f);  // pooled count
  EXPECT_EQ(record(105 * 4 + 5 + 5), 0.25f);  // pooled bin 5: hour 18 alone
  // The 75 floats after the last block still hold the old filler.
  EXPECT_EQ(grd.substr(525 * 4), std::string(75 * 4, '\x7f'));
}

TEST(SitebinsRun, keeps_counts_of_a_million_and_more_apart_from_the_hour) {
  tests::scratch_dir dir;
  dir.write("q.txt", quantile_records("5", {{1, 1, 0}}));
  std::string series;
  // Each line is 16 bytes with its newline, so a million of them fill this exactly.
  series.reserve(16'000'000);
  for (int i = 0; i < 1'000'000; ++i) series += "2000 1 1 0 50.5\n";
  dir.write("series.txt", series);
  dir.write("boot.txt", "");
  // Hour 0 alone forms the hour set, so the pooled line repeats its count and its histogram.
  const tests::program_result run = tests::run_program(sitebins, param_group({{"hour2", "0"}}), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string out = dir.read("out.txt");
  // A count of seven digits fills its 7 columns and would touch the hour, to be read back as
  // 241000000. One more blank is written, so from a million on the columns after it no longer
  // start at the fixed offsets used in the tests above.
  const std::string prefix = "      5       10.500000       50.250000  0 1000000";
  EXPECT_NE(out.find(prefix + "       99.000107             NaN"), std::string::npos) << out.substr(0, 2000);
  EXPECT_NE(out.find("      5       10.500000       50.250000 24 1000000"), std::string::npos);

  // Every data line still reads as 107 values with the right hour and count.
  common::text_source reader = common::text_source::from_text(out);
  common::station_fields station;
  common::rank_histogram_values line;
  // The items are bound to station and line, so each successful read below overwrites both. The
  // false matches the integer station code of this run.
  const auto items = common::rank_histogram_items(station, false, line);
  ASSERT_EQ(common::read_free_record(reader, items), common::record_outcome::bad);  // the header
  // A float holds 1000000 exactly, so the count can be compared for equality. An ok outcome also
  // means that the NaN p-value was read as a number.
  for (const std::int32_t expected_hour : {0, 24}) {
    ASSERT_EQ(common::read_free_record(reader, items), common::record_outcome::ok);
    EXPECT_EQ(line.hour, expected_hour);
    EXPECT_EQ(line.total_number, 1'000'000.0f);
    EXPECT_EQ(line.freq[50], 1.0f);
  }
  EXPECT_EQ(common::read_free_record(reader, items), common::record_outcome::end);
}

// The refusals of the param group and the input files that every program
// shares are tested across the programs; these are sitebins' own.
TEST(SitebinsRun, refuses_an_hour_set_it_cannot_run_before_writing_anything) {
  struct row {
    std::string name;
    std::string group;
    std::string expected_message;
  };
  // The GrADS name is called for in a run that has grads_out switched on. Hour 24 is refused
  // because counting from 0 by 6 lands on it, and the message names the first hour that lies
  // outside the day together with the three keys that led to it.
  const row rows[] = {
      {"grads file needed but not named", param_group({{"grads_out", "T"}, {"outfile_grads", ""}}),
       "sitebins: the param group does not set the key 'outfile_grads'\n"},
      {"zero step", param_group({{"hour_step", "0"}}), "sitebins: hour_step must not be 0\n"},
      {"hour outside the day", param_group({{"hour2", "24"}}),
       "sitebins: hour 24 of the hour set (hour1 = 0, hour2 = 24, hour_step = 6) lies outside 0 to 23\n"},
      {"negative hour", param_group({{"hour1", "-6"}}),
       "sitebins: hour -6 of the hour set (hour1 = -6, hour2 = 18, hour_step = 6) lies outside 0 to 23\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tests::scratch_dir dir;
    // The input files are usable as they are, so the param group is the one cause of the stop.
    dir.write("q.txt", quantile_records("1", jan_1_and_2));
    dir.write("series.txt", "2000 1 1 0 5.0\n");
    dir.write("boot.txt", "1 0 0 0 0 0 0 0 0\n");
    const tests::program_result run = tests::run_program(sitebins, r.group, dir.path());
    expect_stopped_without_outputs(run, dir, "", r.expected_message);
  }
}

}  // namespace

}  // namespace sitebins
