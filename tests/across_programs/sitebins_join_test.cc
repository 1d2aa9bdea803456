// sitepool on the joined rank histogram files that the real sitebins writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sitepool/pool_lines.h"
#include "tests/support/test_support.h"

namespace tests {

namespace {

const std::string sitebins = SITEBINS_PATH;
const std::string sitepool = SITEPOOL_PATH;

// One station's inputs for a run of sitebins. With a single value per hour, an hour's histogram
// has its whole weight in one bin, which keeps the expected shares easy to work out by hand.
struct station_inputs {
  const char* code;
  const char* position;  // longitude and latitude as written in its files
  float value_0h, value_12h;
  // Bootstrap MSDs of hours 0 and 12 and of the pooled histogram, one row per
  // sample. Every observed MSD lies between 0 and 99, so the share of 1000s
  // in a column is that hour's p-value.
  std::vector<const char*> bootstrap;
};

// Runs sitebins for one station, hours 0 and 12, on quantiles q(k) = k of
// 1 January, and returns its rank histogram file.
std::string rank_histogram_file(const tests::scratch_dir& dir, const station_inputs& s) {
  // Code and position stand in the quantile records and the bootstrap lines alike; the series
  // lines carry only date, hour and value.
  const std::string station = std::string(s.code) + " " + s.position;
  dir.write("quantiles.txt", tests::quantile_record(station, 1, 1, 0) + tests::quantile_record(station, 1, 1, 12));
  // std::to_string writes six decimals, 0.5 as 0.500000, which is exact for the values used here.
  dir.write("series.txt", "2000 1 1 0 " + std::to_string(s.value_0h) + "\n2000 1 1 12 " +
                              std::to_string(s.value_12h) + "\n");
  std::string bootstrap;
  int sample = 0;
  for (const char* msds : s.bootstrap) {
    // Samples are numbered from 1, hence the increment before use.
    bootstrap += std::string(s.code) + " " + s.position + " " + std::to_string(++sample) + " " + msds + "\n";
  }
  dir.write("bootstrap.txt", bootstrap);

  // l_code_in_char is T because the codes are letters; sitepool is given the same setting below.
  const tests::program_result run = tests::run_program(sitebins,
                                         "&param\n"
                                         "  infile = 'series.txt', outfile = 'station.txt'\n"
                                         "  quantile_file = 'quantiles.txt', msd_bootstrap_file = 'bootstrap.txt'\n"
                                         "  hour1 = 0, hour2 = 12, hour_step = 12\n"
                                         "  year1 = 2000, year2 = 2000, month1 = 1, month2 = 12\n"
                                         "  grads_out = F, l_code_in_char = T, l_round_hour = F\n"
                                         "/\n",
                                         dir.path());
  // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
  // returning a string cannot do.
  EXPECT_EQ(run.exit_status, 0) << s.code << ": " << run.err;
  // Read back at once, since the next station's run uses the same file names in the same folder.
  return dir.read("station.txt");
}

TEST(SitebinsJoin, PoolsTheRankHistogramFilesOfThreeStations) {
  // Rank bins with q(k) = k: 0.5 and -10 fall in bin 1, 50 in bin 51, 98.5 in
  // bin 99, 150 in bin 100.
  const station_inputs stations[] = {
      {"AAA", "10.0 50.0", 0.5f, 0.5f, {"1000 1000 0", "1000 0 0", "1000 0 0", "0 0 0"}},
      {"BBB", "-5.5 40.25", 50.0f, 150.0f, {"1000 0 1000", "1000 0 1000", "1000 0 0", "1000 0 0"}},
      {"CCC", "0.125 -33.5", 98.5f, -10.0f, {"1000 1000 1000", "1000 1000 0", "0 1000 0", "0 1000 0"}},
  };
  tests::scratch_dir dir;
  std::string joined;
  // The order of the array is the order in the joined file, and so fixes which station is number
  // 1, 2 and 3 in the expected output.
  for (const station_inputs& s : stations) joined += rank_histogram_file(dir, s);
  dir.write("joined.txt", joined);

  const tests::program_result run =
      tests::run_program(sitepool, tests::sitepool_group({{"l_code_in_char", "T"}}), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // Nine lines are three per station: hour 0, hour 12 and the pooled histogram. The file name is
  // padded with blanks to 160 characters, 10 of its own and 150 added.
  EXPECT_EQ(run.out, "   Opened infile: joined.txt" + std::string(150, ' ') +
                         "\n    Read infile: # of lines, # of stations:            9           3\n");

  // p-values, hour 0: 0.75, 1, 0.5; hour 12: 0.25, 0, 1; pooled: 0, 0.5, 0.25.
  EXPECT_EQ(dir.read("summary.txt"),
            "Number of stations:   3\n"
            "Number of p-value bins:   4\n"
            "Axis_limit_p_for_GrADS  1.360\n"
            "Axis_limit_q_for_GrADS 51.000\n"
            "Frequency, p <= 0.001 00 UTC: 0.000\n"
            "Frequency, p <= 0.01  00 UTC: 0.000\n"
            "Frequency, p <= 0.05  00 UTC: 0.000\n"
            "Frequency, p <= 0.001 12 UTC: 0.333\n"
            "Frequency, p <= 0.01  12 UTC: 0.333\n"
            "Frequency, p <= 0.05  12 UTC: 0.333\n"
            "Frequency, p <= 0.001 24 UTC: 0.333\n"
            "Frequency, p <= 0.01  24 UTC: 0.333\n"
            "Frequency, p <= 0.05  24 UTC: 0.333\n");

  // Only the pooled p-values are listed, and running numbers take the place of the letter codes.
  EXPECT_EQ(dir.read("p_values.txt"),
            "  station@hdr:integer longitude@hdr:real\tlatitude@hdr:real p_value@body:real\n"
            "            1       10.000000       50.000000        0.000000\n"
            "            2       -5.500000       40.250000        0.500000\n"
            "            3        0.125000      -33.500000        0.250000\n");

  // Four bins of width 0.25, where a value on an inner edge counts in the upper bin: at hour 0,
  // 0.5 goes to p02, and 0.75 and 1 both go to p03, giving 1/3 and 2/3. Hour 24 stands for the
  // pooled histogram.
  EXPECT_EQ(dir.read("p_freq.txt"),
            " hour@hdr:integer p00@body:real p01@body:real p02@body:real p03@body:real\n"
            "      0        0.000000        0.000000        0.333333        0.666667\n"
            "     12        0.333333        0.333333        0.000000        0.333333\n"
            "     24        0.333333        0.333333        0.333333        0.000000\n");

  const std::string zero = "        0.000000";
  const std::string third = "        0.333333";
  const std::string sixth = "        0.166667";
  const std::string q_header = " hour@hdr:integer" + tests::bin_columns();
  // Each row is the mean of the stations' shares per bin. At hour 12 AAA and CCC are both in bin
  // 1, hence 2/3. Pooled, AAA has all its weight in bin 1 and CCC half, so (1 + 0 + 0.5) / 3 =
  // 0.5, while bins 51, 99 and 100 get 0.5 / 3 each.
  EXPECT_EQ(dir.read("q.txt"),
            q_header + "\n" +
            "      0" + third + tests::repeated(zero, 49) + third + tests::repeated(zero, 47) + third + zero + "\n" +
            "     12" + "        0.666667" + tests::repeated(zero, 98) + third + "\n" +
            "     24" + "        0.500000" + tests::repeated(zero, 49) + sixth + tests::repeated(zero, 47) + sixth + sixth + "\n");

  // The binary file holds the same numbers: for hour 0, hour 12 and pooled in turn, 4 p-value
  // frequencies and then 100 bin shares, 312 floats in all.
  std::vector<float> grads = {0.0f, 0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
  std::vector<float> q(100, 0.0f);
  // Indices count from 0, so bin 51 is q[50].
  q[0] = q[50] = q[98] = 1.0f / 3.0f;
  grads.insert(grads.end(), q.begin(), q.end());
  grads.insert(grads.end(), {1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 1.0f / 3.0f});
  q.assign(100, 0.0f);
  q[0] = 2.0f / 3.0f;
  q[99] = 1.0f / 3.0f;
  grads.insert(grads.end(), q.begin(), q.end());
  grads.insert(grads.end(), {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f});
  q.assign(100, 0.0f);
  q[0] = 0.5f;
  q[50] = q[98] = q[99] = 0.5f / 3.0f;
  grads.insert(grads.end(), q.begin(), q.end());
  // Compared byte by byte, so the expected floats must agree to the last bit; quotients such as
  // 1.0f / 3.0f give that where a rounded decimal might not.
  EXPECT_EQ(dir.read("pool.grads"), tests::floats_as_bytes(grads));
}

}  // namespace

}  // namespace tests
