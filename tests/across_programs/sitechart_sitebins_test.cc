// sitechart on the rank histogram file that the real sitebins writes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tests {

namespace {

// Quantiles q(k) = k of 1 January at the four slot hours.
std::string quantile_file() {
  std::string text;
  for (int hour : {0, 6, 12, 18}) {
    // The station text is the one that begins the bootstrap lines: code, longitude, latitude.
    text += tests::quantile_record("4711 7.25 51.5", 1, 1, hour);
  }
  return text;
}

// 1 January 2000. Hour 0: 20 values in bins 1, 6, ..., 96; hour 6: 10 values
// in bins 3, 13, ..., 93; hour 12: 4 values in bin 100; hour 18: one value in
// each of the bins 1, 2, 50, 51 (50.0 ties upward) and 99.
std::string series_file() {
  std::string text;
  // k = 0 gives 0.5 in bin 1, k = 1 gives 5.5 in bin 6, and k = 19 gives 95.5 in bin 96. The half
  // keeps the values off the quantiles, so no tie arises here.
  for (int k = 0; k < 20; ++k) text += "2000 1 1 0 " + std::to_string(5 * k) + ".5\n";
  for (int k = 0; k < 10; ++k) text += "2000 1 1 6 " + std::to_string(10 * k + 2) + ".5\n";
  // 99.0 equals the quantile q(99) and ties upward into bin 100, where the three larger values
  // fall as well.
  text += "2000 1 1 12 99.0\n2000 1 1 12 99.5\n2000 1 1 12 150\n2000 1 1 12 1000\n";
  // 1.0 is a tie too: it equals q(1) and so counts in bin 2, not bin 1.
  text += "2000 1 1 18 0.0\n2000 1 1 18 1.0\n2000 1 1 18 49.999\n2000 1 1 18 50.0\n2000 1 1 18 98.99\n";
  return text;
}

// Bootstrap MSDs of hours 0, 6, 12, 18 and pooled. The observed MSDs are
// about 4, 9, 99, 19 and 7.6875, so the p-values are 0.5, 0.75, 0.25, 0.5, 0.75.
const char* const bootstrap_file =
    "4711 7.25 51.5 1 1 1 1 1 1\n"
    "4711 7.25 51.5 2 5 9.5 50 50 50\n"
    "4711 7.25 51.5 3 5 10 100 20 100\n"
    "4711 7.25 51.5 4 3 10 50 10 8\n";

// The 100 bin columns of one table row, from the bins that are not zero. Keys are bin numbers from
// 1, and each text must be a whole 16-character field with its leading blanks, or the columns
// after it shift.
std::string bins(const std::map<int, std::string>& fields) {
  std::string text;
  for (int j = 1; j <= 100; ++j) {
    const auto found = fields.find(j);
    text += found == fields.end() ? "        0.000000" : found->second;
  }
  return text;
}

// Both programs work in one folder: sitebins writes ranks.txt, and sitechart reads it together
// with the series and quantiles that it was made from. The expected values therefore check that
// the two agree on the file's layout as well as on the numbers.
TEST(SitechartOnSitebinsOutput, ChartsTheRankHistogramsThatSitebinsWrote) {
  tests::scratch_dir dir;
  dir.write("quantiles.txt", quantile_file());
  dir.write("series.txt", series_file());
  dir.write("bootstrap.txt", bootstrap_file);

  const tests::program_result bins_run =
      tests::run_program(SITEBINS_PATH,
                  "&param\n"
                  "  infile = 'series.txt', outfile = 'ranks.txt',\n"
                  "  quantile_file = 'quantiles.txt', msd_bootstrap_file = 'bootstrap.txt',\n"
                  "  hour1 = 0, hour2 = 18, hour_step = 6,\n"
                  "  year1 = 2000, year2 = 2000, month1 = 1, month2 = 12,\n"
                  "  grads_out = .false., l_code_in_char = .false., l_round_hour = .false.\n"
                  "/\n",
                  dir.path());
  // Fatal, because without ranks.txt the run of sitechart has nothing to read.
  ASSERT_EQ(bins_run.exit_status, 0) << bins_run.err;

  // out_dir serves as a plain prefix: 'chart_' leads to names such as chart_coordinates in the
  // same folder.
  const tests::program_result chart_run =
      tests::run_program(SITECHART_PATH,
                  "&param\n"
                  "  sim_file = 'series.txt', quantile_file = 'quantiles.txt',\n"
                  "  rank_histogram_file = 'ranks.txt',\n"
                  "  grads_data_time_series = 'series.grd',\n"
                  "  grads_data_rank_histogram = 'ranks.grd',\n"
                  "  year1 = 2000, year2 = 2000, month1 = 1, month2 = 12,\n"
                  "  txt_data_time_series = 'series_table.txt',\n"
                  "  txt_data_rank_histogram = 'ranks_table.txt',\n"
                  "  txt_data_quantiles = 'quantiles_table.txt',\n"
                  "  out_dir = 'chart_'\n"
                  "/\n",
                  dir.path());
  ASSERT_EQ(chart_run.exit_status, 0) << chart_run.err;

  std::string header =
      " station@hdr:integer longitude@hdr:real latitude@hdr:real hour@hdr:integer msd@body:real p_value@body:real" +
      tests::bin_columns();
  const std::string station = "   4711        7.250000       51.500000";
  std::map<int, std::string> hour0, hour6, pooled;
  for (int k = 0; k < 20; ++k) hour0[5 * k + 1] = "        0.050000";
  for (int k = 0; k < 10; ++k) hour6[10 * k + 3] = "        0.100000";
  // Pooling weighs the four hours equally, however many values each has: a share of 0.05 at hour 0
  // becomes 0.05 / 4 = 0.0125, and hour 12's whole weight becomes 0.25 in bin 100.
  for (int k = 0; k < 20; ++k) pooled[5 * k + 1] = "        0.012500";
  for (int k = 0; k < 10; ++k) pooled[10 * k + 3] = "        0.025000";
  for (int j : {2, 50, 99}) pooled[j] = "        0.050000";
  // Must follow the loop over hour 0, whose entries it replaces: bins 1 and 51 hold values of both
  // hour 0 and hour 18, so 0.0125 + 0.05 = 0.0625.
  for (int j : {1, 51}) pooled[j] = "        0.062500";
  pooled[100] = "        0.250000";
  // The MSDs agree with 100 times the sum of the squared shares, less 1: 20 bins of 0.05 give 5 -
  // 1 = 4, and the pooled row gives 8.6875 - 1 = 7.6875. The last digits of 9.000012 and 19.000021
  // are rounding noise that the table shows.
  EXPECT_EQ(dir.read("ranks_table.txt"),
            header + "\n" +  //
                station + "  0        4.000000        0.500000" + bins(hour0) + "\n" +
                station + "  6        9.000012        0.750000" + bins(hour6) + "\n" +
                station + " 12       99.000000        0.250000" + bins({{100, "        1.000000"}}) + "\n" +
                station + " 18       19.000021        0.500000" +
                bins({{1, "        0.200000"},
                      {2, "        0.200000"},
                      {50, "        0.200000"},
                      {51, "        0.200000"},
                      {99, "        0.200000"}}) +
                "\n" +  //
                station + " 24        7.687500        0.750000" + bins(pooled) + "\n");

  // Five histograms of 100 floats, hours 0, 6, 12, 18 and pooled, with bin j of histogram s (from
  // 0) at index 100 * s + j - 1. Bin 100 of hour 12 is thus index 299.
  std::vector<float> ranks(500, 0.0f);
  for (int k = 0; k < 20; ++k) ranks[5 * k] = 0.05f;
  for (int k = 0; k < 10; ++k) ranks[100 + 10 * k + 2] = 0.1f;
  ranks[299] = 1.0f;
  for (int j : {1, 2, 50, 51, 99}) ranks[300 + j - 1] = 0.2f;
  for (int k = 0; k < 20; ++k) ranks[400 + 5 * k] = 0.0125f;
  for (int k = 0; k < 10; ++k) ranks[400 + 10 * k + 2] = 0.025f;
  for (int j : {2, 50, 99}) ranks[400 + j - 1] = 0.05f;
  // Overwrites indices 400 and 450, set by the hour 0 loop above, so it has to come after it.
  for (int j : {1, 51}) ranks[400 + j - 1] = 0.0625f;
  ranks[499] = 0.25f;
  EXPECT_EQ(dir.read("ranks.grd"), tests::floats_as_bytes(ranks));

  const std::string head = "set strsiz 0.17\nset string 1 l 4 0\n";
  EXPECT_EQ(dir.read("chart_msd_and_p-value_00"),
            head + "  draw string 1.3 &0 MSD=4.000\n  draw string 3.0 &0 p-value=0.500\n");
  EXPECT_EQ(dir.read("chart_msd_and_p-value_06"),
            head + "  draw string 1.3 &0 MSD=9.000\n  draw string 3.0 &0 p-value=0.750\n");
  // The MSD field is five characters wide, enough for 4.000 but not for 99.000, so it is filled
  // with asterisks, as Fortran does with a number that does not fit. The same happens to 19.000 at
  // hour 18.
  EXPECT_EQ(dir.read("chart_msd_and_p-value_12"),
            head + "  draw string 1.3 &0 MSD=*****\n  draw string 3.0 &0 p-value=0.250\n");
  EXPECT_EQ(dir.read("chart_msd_and_p-value_18"),
            head + "  draw string 1.3 &0 MSD=*****\n  draw string 3.0 &0 p-value=0.500\n");
  // 7.6875 lies half-way between 7.687 and 7.688: the tie goes to the even digit.
  EXPECT_EQ(dir.read("chart_msd_and_p-value"),
            head + "  draw string 1.3 &0 MSD=7.688\n  draw string 3.0 &0 p-value=0.750\n");
  EXPECT_EQ(dir.read("chart_coordinates"), "   7.250\n  51.500\n");
  const std::string vrange = dir.read("chart_vrange_commands");
  // Only the last five lines are compared, each 21 characters with its line end. The upper limits
  // are 1.1 times the largest share in percent: 5 % at hour 0 gives 5.5, and 25 % in the pooled
  // histogram gives 27.5.
  EXPECT_EQ(vrange.substr(vrange.size() - 5 * 21),
            "set vrange 0   5.500\n"
            "set vrange 0  11.000\n"
            "set vrange 0 110.000\n"
            "set vrange 0  22.000\n"
            "set vrange 0  27.500\n");
}

}  // namespace

}  // namespace tests
