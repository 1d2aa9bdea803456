// End-to-end runs of sitepool on small joined files.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "tests/sitepool/pool_lines.h"
#include "tests/support/test_support.h"

namespace sitepool {

namespace {

using tests::sitepool_group;

const std::string sitepool = SITEPOOL_PATH;

// Two stations with lines for hours 0, 12 and the pooled line; neither has a
// value at hour 12.
std::string two_stations() {
  // Lines for hour 12 exist and are counted as read, but their missing frequencies keep them out
  // of the statistics. Their p-value of 1.0 would otherwise show up in the last p-value bin
  // instead of NaN.
  const auto none = tests::frequencies(common::preset_miss);
  // Each station brings its own header, so one also stands in the middle of the text and the
  // reader has to pass over it.
  return tests::header_line(false) +
         tests::data_line("   101", 10.5f, 50.25f, 0, 30, 0.0005f, tests::frequencies(0.0f, {{1, 1.0f}})) +
         tests::data_line("   101", 10.5f, 50.25f, 12, 0, 1.0f, none) +
         tests::data_line("   101", 10.5f, 50.25f, 24, 30, 0.01f, tests::frequencies(0.0f, {{1, 0.02f}, {50, 0.02f}})) +
         tests::header_line(false) +
         tests::data_line("   202", -3.75f, 40.5f, 0, 40, 0.5f, tests::frequencies(0.01f)) +
         tests::data_line("   202", -3.75f, 40.5f, 12, 0, 1.0f, none) +
         tests::data_line("   202", -3.75f, 40.5f, 24, 40, 1.0f, tests::frequencies(0.01f));
}

std::vector<float> repeated_floats(float value, int count) {
  return std::vector<float>(static_cast<std::size_t>(count), value);
}

// Keeps the order of the parts, which is the order of the values in the GrADS file. Some tests
// below have a local string of the same name that hides this function.
std::vector<float> joined(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The NaN that 0 / 0 gives on x86-64: sign bit set.
const float nan_of_0_by_0 = std::bit_cast<float>(0xFFC00000u);

// The header of the pooled rank histograms.
std::string q_header() { return " hour@hdr:integer" + tests::bin_columns() + "\n"; }

// The name is padded to 160 columns, and joined.txt takes up 10 of them.
const std::string opened_line = "   Opened infile: joined.txt" + std::string(160 - 10, ' ') + "\n";

TEST(SitepoolRun, WritesEveryOutput) {
  tests::scratch_dir dir;
  dir.write("joined.txt", two_stations());
  const tests::program_result run = tests::run_program(sitepool, sitepool_group(), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The text has 8 lines, of which the 2 headers are not counted.
  EXPECT_EQ(run.out, opened_line + "    Read infile: # of lines, # of stations:            6           2\n");

  // Hour 0 has p-values 0.0005 and 0.5, so one of two lies below each threshold. Hour 24 has 0.01
  // and 1.0: none up to 0.001, one of two up to 0.01. The axis limits come from hour 24: the
  // tallest p-value bar is 0.5, giving 0.5 * 4 * 1.02 = 2.040, and the tallest rank bar 0.015,
  // giving 0.015 * 100 * 1.02 = 1.530.
  EXPECT_EQ(dir.read("summary.txt"),
            "Number of stations:   2\n"
            "Number of p-value bins:   4\n"
            "Axis_limit_p_for_GrADS  2.040\n"
            "Axis_limit_q_for_GrADS  1.530\n"
            "Frequency, p <= 0.001 00 UTC: 0.500\n"
            "Frequency, p <= 0.01  00 UTC: 0.500\n"
            "Frequency, p <= 0.05  00 UTC: 0.500\n"
            "Frequency, p <= 0.001 12 UTC:   NaN\n"
            "Frequency, p <= 0.01  12 UTC:   NaN\n"
            "Frequency, p <= 0.05  12 UTC:   NaN\n"
            "Frequency, p <= 0.001 24 UTC: 0.000\n"
            "Frequency, p <= 0.01  24 UTC: 0.500\n"
            "Frequency, p <= 0.05  24 UTC: 0.500\n");

  // Means over the two stations. At hour 0 bin 1 is (1.0 + 0.01) / 2 = 0.505 and the rest (0 +
  // 0.01) / 2 = 0.005. At hour 24 bins 1 and 50 are (0.02 + 0.01) / 2 = 0.015, so the row is built
  // from 1 + 48 + 1 + 50 fields.
  EXPECT_EQ(dir.read("q.txt"),
            q_header() +
            " " + "     0" + "        0.505000" + tests::repeated("        0.005000", 99) + "\n" +
            " " + "    12" + tests::repeated("             NaN", 100) + "\n" +
            " " + "    24" + tests::repeated("        0.015000", 1) + tests::repeated("        0.005000", 48) +
            "        0.015000" + tests::repeated("        0.005000", 50) + "\n");

  // One line per station, with the p-value of its hour 24 line. The header has a tab between
  // longitude and latitude, which the comparison covers.
  EXPECT_EQ(dir.read("p_values.txt"),
            "  station@hdr:integer longitude@hdr:real\tlatitude@hdr:real p_value@body:real\n"
            "          101       10.500000       50.250000        0.010000\n"
            "          202       -3.750000       40.500000        1.000000\n");

  // Column names count from p00, so p00 is bin 1. At hour 24 the p-value 0.01 falls in the first
  // of 4 bins and 1.0 in the last.
  EXPECT_EQ(dir.read("p_freq.txt"),
            " hour@hdr:integer p00@body:real p01@body:real p02@body:real p03@body:real\n"
            "      0        0.500000        0.000000        0.500000        0.000000\n"
            "     12             NaN             NaN             NaN             NaN\n"
            "     24        0.500000        0.000000        0.000000        0.500000\n");

  // The file is compared byte by byte, so the expected floats repeat the program's sums in float
  // arithmetic instead of using rounded decimals. Halving is exact, so 0.005f and 0.01f / 2.0f
  // have the same bits.
  std::vector<float> hour24_q = repeated_floats(0.005f, 100);
  hour24_q[0] = hour24_q[49] = (0.02f + 0.01f) / 2.0f;
  std::vector<float> hour0_q = repeated_floats(0.01f / 2.0f, 100);
  hour0_q[0] = (1.0f + 0.01f) / 2.0f;
  // An hour takes 104 floats: 4 p-value bins, then 100 rank bins. Hour 12 is NaN throughout, and
  // its sign bit matters here because bytes are compared, not values.
  EXPECT_EQ(dir.read("pool.grads"), tests::floats_as_bytes(joined({
                                        {0.5f, 0.0f, 0.5f, 0.0f}, hour0_q,
                                        repeated_floats(nan_of_0_by_0, 104),
                                        {0.5f, 0.0f, 0.0f, 0.5f}, hour24_q,
                                    })));
}

TEST(SitepoolRun, WithoutGradsOutputTheGradsFileIsLeftAlone) {
  tests::scratch_dir dir;
  dir.write("joined.txt", two_stations());
  // Known content shows whether the run touched the file at all.
  dir.write("pool.grads", "old bytes");
  const tests::program_result run =
      tests::run_program(sitepool, sitepool_group({{"grads_out", "F"}, {"hour1", "24"}, {"hour2", "24"}}), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // Without GrADS output the two axis limit lines are absent from the summary as well. The hour
  // set is 24 alone, so three frequency lines remain.
  EXPECT_EQ(dir.read("summary.txt"),
            "Number of stations:   2\n"
            "Number of p-value bins:   4\n"
            "Frequency, p <= 0.001 24 UTC: 0.000\n"
            "Frequency, p <= 0.01  24 UTC: 0.500\n"
            "Frequency, p <= 0.05  24 UTC: 0.500\n");
  EXPECT_EQ(dir.read("pool.grads"), "old bytes");
}

TEST(SitepoolRun, GradsFileIsWrittenOverInPlaceInTheOrderOfTheHourSet) {
  tests::scratch_dir dir;
  dir.write("joined.txt", two_stations());
  // The run writes 3 hours of 104 floats, 312 in all, so 400 old values leave 400 - 312 = 88 at
  // the end. Had the file been cut to length on opening, they would be gone.
  dir.write("pool.grads", tests::floats_as_bytes(repeated_floats(7.0f, 400)));
  // From 24 to 0 by -12 the set is 24, 12, 0; both the GrADS file and p_freq.txt follow that
  // order, not the order of the infile.
  const tests::program_result run =
      tests::run_program(sitepool, sitepool_group({{"hour1", "24"}, {"hour2", "0"}, {"hour_step", "-12"}}), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;

  std::vector<float> hour24_q = repeated_floats(0.005f, 100);
  hour24_q[0] = hour24_q[49] = (0.02f + 0.01f) / 2.0f;
  std::vector<float> hour0_q = repeated_floats(0.01f / 2.0f, 100);
  hour0_q[0] = (1.0f + 0.01f) / 2.0f;
  EXPECT_EQ(dir.read("pool.grads"), tests::floats_as_bytes(joined({
                                        {0.5f, 0.0f, 0.0f, 0.5f}, hour24_q,    // records 1 to 104
                                        repeated_floats(nan_of_0_by_0, 104),  // hour 12
                                        {0.5f, 0.0f, 0.5f, 0.0f}, hour0_q,     // records 209 to 312
                                        repeated_floats(7.0f, 88),             // the old tail
                                    })));
  EXPECT_EQ(dir.read("p_freq.txt"),
            " hour@hdr:integer p00@body:real p01@body:real p02@body:real p03@body:real\n"
            "     24        0.500000        0.000000        0.000000        0.500000\n"
            "     12             NaN             NaN             NaN             NaN\n"
            "      0        0.500000        0.000000        0.500000        0.000000\n");
}

// Counting alone would write station 303's pooled p-value under 202 and
// station 303's own line would take a p-value from a later station.
TEST(SitepoolRun, StationLackingALineKeepsEveryPValueUnderItsOwnStation) {
  const auto flat = tests::frequencies(0.01f);
  std::string joined;
  // `lacking` is the hour whose line is left out; -1 matches no hour, so that station is complete.
  for (const auto& [code, lon, lacking] : {std::tuple{"   101", 1.0f, -1}, {"   202", 2.0f, 6}, {"   303", 3.0f, -1}}) {
    joined += tests::header_line(false);
    for (const int hour : {0, 6, 12, 18, 24}) {
      if (hour == lacking) continue;
      // The p-value encodes station and hour, lon / 10 + hour / 100, and is different for all
      // lines. A value printed under the wrong station therefore shows: station 202 at hour 24
      // must give 0.2 + 0.24 = 0.44.
      joined += tests::data_line(code, lon, 45.0f, hour, 20, lon / 10.0f + static_cast<float>(hour) / 100.0f, flat);
    }
  }
  tests::scratch_dir dir;
  dir.write("joined.txt", joined);
  const tests::program_result run =
      tests::run_program(sitepool, sitepool_group({{"hour_step", "6"}, {"grads_out", "F"}}), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // 5 + 4 + 5 lines, as station 202 lacks its line for hour 6.
  EXPECT_EQ(run.out, opened_line + "    Read infile: # of lines, # of stations:           14           3\n");
  EXPECT_EQ(dir.read("p_values.txt"),
            "  station@hdr:integer longitude@hdr:real\tlatitude@hdr:real p_value@body:real\n"
            "          101        1.000000       45.000000        0.340000\n"
            "          202        2.000000       45.000000        0.440000\n"
            "          303        3.000000       45.000000        0.540000\n");
}

// Three-character codes: read as texts they are stations told apart by
// counting (their fields alike); read as integers they find no station.
TEST(SitepoolRun, LetterCodesAsTextsOrAsIntegers) {
  struct row {
    const char* what;
    std::vector<const char*> codes;
    std::vector<std::pair<std::string, std::string>> keys;
    std::string lines_and_stations;  // the end of the "Read infile" line
    std::string err;
    std::string file;
    std::string file_start;
  };
  // In the first row hours 0 and 12 are in the set, so 6 lines at 2 per station make 3 stations,
  // although ZZZ comes twice at the same position. The output numbers them 1 to 3 in place of
  // their codes, and the p-value is the missing value because hour 24 is not read. In the second
  // row l_code_in_char keeps its default F, so no letter code reads as an integer; the run warns
  // and still ends with status 0.
  const std::vector<row> rows{
      {"texts, an hour set without the pooled line",
       {"ZZZ", "AB ", "ZZZ"},
       {{"l_code_in_char", ".true."}, {"hour2", "12"}, {"grads_out", "F"}},
       "            6           3\n",
       "",
       "p_values.txt",
       "  station@hdr:integer longitude@hdr:real\tlatitude@hdr:real p_value@body:real\n"
       "            1       -1.500000        0.250000 -9990000.000000\n"
       "            2       -1.500000        0.250000 -9990000.000000\n"
       "            3       -1.500000        0.250000 -9990000.000000\n"},
      {"integers, warned about",
       {"ZZZ", "AB "},
       {},
       "            0           0\n",
       "sitepool: warning: no station found in infile 'joined.txt': no data line of an hour of the hour set "
       "(is l_code_in_char right?)\n",
       "summary.txt",
       "Number of stations:   0\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string joined;
    for (const char* code : r.codes) {
      joined += tests::header_line(true);
      // Lines for all three hours are written whatever the row's hour set, so the first row also
      // shows that hour 24 lines are passed over and not counted.
      for (const int hour : {0, 12, 24}) {
        joined += tests::data_line(code, -1.5f, 0.25f, hour, 8, 0.5f, tests::frequencies(0.01f));
      }
    }
    tests::scratch_dir dir;
    dir.write("joined.txt", joined);
    const tests::program_result run = tests::run_program(sitepool, sitepool_group(r.keys), dir.path());
    // ASSERT leaves the whole test, so after a failed run the remaining rows are not tried.
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, opened_line + "    Read infile: # of lines, # of stations:" + r.lines_and_stations);
    EXPECT_EQ(run.err, r.err);
    // Compares just the start of the file, which lets the summary row stop after its station
    // count.
    EXPECT_EQ(dir.read(r.file).substr(0, r.file_start.size()), r.file_start);
  }
}

TEST(SitepoolRun, EmptyHourSetWritesHeadersOnly) {
  tests::scratch_dir dir;
  dir.write("joined.txt", two_stations());
  // From 12 up to 0 with the default step of 12 there is no hour at all. That is no error, unlike
  // a step of 0: the run warns, ends with status 0 and still creates its outputs.
  const tests::program_result run =
      tests::run_program(sitepool, sitepool_group({{"hour1", "12"}, {"hour2", "0"}}), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err,
            "sitepool: warning: no station found in infile 'joined.txt': no data line of an hour of the hour set "
            "(is l_code_in_char right?)\n");
  EXPECT_EQ(run.out, opened_line + "    Read infile: # of lines, # of stations:            0           0\n");
  // With no bars to measure, the axis limits stay at 0, and there are no frequency lines because
  // those go by hour.
  EXPECT_EQ(dir.read("summary.txt"),
            "Number of stations:   0\n"
            "Number of p-value bins:   4\n"
            "Axis_limit_p_for_GrADS  0.000\n"
            "Axis_limit_q_for_GrADS  0.000\n");
  EXPECT_EQ(dir.read("p_values.txt"),
            "  station@hdr:integer longitude@hdr:real\tlatitude@hdr:real p_value@body:real\n");
  EXPECT_EQ(dir.read("p_freq.txt"), " hour@hdr:integer p00@body:real p01@body:real p02@body:real p03@body:real\n");
  EXPECT_EQ(dir.read("q.txt"), q_header());
  // The file is created even though no hour has anything to put in it.
  EXPECT_TRUE(dir.exists("pool.grads"));
  EXPECT_EQ(dir.read("pool.grads"), "");
}

TEST(SitepoolRun, ValuesTooWideForTheirFieldsShowAsterisks) {
  // 1000 stations, every pooled-line p-value in the first of 100 bins: the
  // station count is written whole in 4 columns, and the p-value axis limit
  // 102.000 needs 7 of 6.
  std::string joined = tests::header_line(false);
  std::string expected_p_values = "  station@hdr:integer longitude@hdr:real\tlatitude@hdr:real p_value@body:real\n";
  for (int s = 1; s <= 1000; ++s) {
    // The first two codes have 7 characters, one through its size and one through its minus sign,
    // and so overflow the 6 columns of the station field. The others have at most 4 digits.
    const std::string code = s == 1 ? "1000000" : s == 2 ? "-100000" : std::to_string(s);
    // Pads the code to 6 columns. The min keeps the unsigned subtraction from wrapping round for
    // the 7-character codes, which go in whole without padding.
    joined += tests::data_line(std::string(6 - std::min<std::size_t>(code.size(), 6), ' ') + code, 0.0f, 0.0f, 24, 5,
                        0.0f, tests::frequencies(0.01f));
    // The s <= 2 test must come first: for the long codes 6 - code.size() would wrap to a huge
    // count.
    expected_p_values += "       " + (s <= 2 ? std::string("******") : std::string(6 - code.size(), ' ') + code) +
                         "        0.000000        0.000000        0.000000\n";
  }
  tests::scratch_dir dir;
  dir.write("joined.txt", joined);
  const tests::program_result run =
      tests::run_program(sitepool, sitepool_group({{"nbins_p", "100"}, {"hour1", "24"}}), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // All p-values are 0, so the first bin has share 1 and the limit is 1 * 100 * 1.02 = 102.000,
  // too wide for its field. The flat ranks give 0.01 * 100 * 1.02 = 1.020, which fits.
  EXPECT_EQ(dir.read("summary.txt"),
            "Number of stations: 1000\n"
            "Number of p-value bins: 100\n"
            "Axis_limit_p_for_GrADS ******\n"
            "Axis_limit_q_for_GrADS  1.020\n"
            "Frequency, p <= 0.001 24 UTC: 1.000\n"
            "Frequency, p <= 0.01  24 UTC: 1.000\n"
            "Frequency, p <= 0.05  24 UTC: 1.000\n");
  EXPECT_EQ(dir.read("p_values.txt"), expected_p_values);
}

}  // namespace

}  // namespace sitepool
