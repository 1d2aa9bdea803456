#include "common/bootstrap_msd_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "tests/support/test_support.h"

namespace common {

namespace {

constexpr float miss = -9990000.0f;

TEST(ReadBootstrapMsdTable, ColumnsAsSitebinsReadsThem) {
  tests::scratch_dir dir;
  const std::string path = dir.write("boot.txt",
                                     "10637 8.6 50.05 1 0.01 0.1 -9990000 0.05\n"
                                     "10637 8.6 50.05 2 0.02 0.3\n"
                                     "  -9990000 0.06\n"                      // a record over two lines
                                     "10637 8.6 50.05 x 0.5 0.5 0.5 0.5\n"    // a bad record: skipped
                                     "\n"
                                     "10637,8.6,50.05,3,0.03,0.2,-9990000,0.07 trailing words\n");
  const bootstrap_msd_table table = read_bootstrap_msd_table(path, 3, false);
  EXPECT_EQ(table.samples, 3);
  const std::vector<std::vector<float>> expected = {
      {0.01f, 0.02f, 0.03f}, {0.1f, 0.3f, 0.2f}, {miss, miss, miss}, {0.05f, 0.06f, 0.07f}};
  EXPECT_EQ(table.columns, expected);
}

TEST(ReadBootstrapMsdTable, CharacterCodesAndEmptyFile) {
  tests::scratch_dir dir;
  const bootstrap_msd_table coded =
      read_bootstrap_msd_table(dir.write("coded.txt", "SEA -122.3 47.4 1 0.02 0.01\n'A B' 1 2 2 0.04 0.03\n"), 1, true);
  EXPECT_EQ(coded.samples, 2);
  EXPECT_EQ(coded.columns, (std::vector<std::vector<float>>{{0.02f, 0.04f}, {0.01f, 0.03f}}));

  const bootstrap_msd_table empty = read_bootstrap_msd_table(dir.write("empty.txt", ""), 4, false);
  EXPECT_EQ(empty.samples, 0);
  EXPECT_EQ(empty.columns.size(), 5u);
}

TEST(ReadBootstrapMsdTable, NamesAFileItCannotOpen) {
  tests::scratch_dir dir;
  const std::string path = dir.file("absent.txt");
  try {
    read_bootstrap_msd_table(path, 4, false);
    FAIL() << "no error";
  } catch (const run_error& e) {
    EXPECT_EQ(std::string(e.what()).find("cannot open msd_bootstrap_file '" + path + "'"), 0u) << e.what();
  }
}

// The counts behind the p-values are those of sitebins on the same file: run
// sitebins on a small station and a bootstrap file with a bad record and a
// record over two lines, and compare its p-values (b / N) with b and N here.
TEST(ColumnPValues, CountAsSitebinsCounts) {
  tests::scratch_dir dir;
  std::string series, quantiles;
  for (int day = 1; day <= 25; ++day) {
    for (const int hour : {0, 6, 12, 18}) {
      series += "2000 1 " + std::to_string(day) + " " + std::to_string(hour) + " " +
                std::to_string((day * 37 + hour * 11) % 100) + ".5\n";
      quantiles += tests::quantile_record("10637 8.6 50.05", 1, day, hour);
    }
  }
  dir.write("series.txt", series);
  dir.write("q.txt", quantiles);
  // 25 values an hour, most alone in their bin: MSDs near 3, within the samples'.
  std::string boot;
  for (int s = 0; s < 40; ++s) {
    boot += "10637 8.6 50.05 " + std::to_string(s + 1);
    for (int k = 0; k < 5; ++k) boot += (s == 7 && k == 2 ? "\n " : " ") + std::to_string(0.1 * (s + 1) * (1.0 + 0.1 * k));
    boot += "\n";
    if (s == 20) boot += "10637 8.6 50.05 x 9 9 9 9 9\n";
  }
  dir.write("boot.txt", boot);
  const tests::program_result run = tests::run_program(SITEBINS_PATH, tests::param_group(tests::sitebins_keys()), dir.path());
  ASSERT_EQ(run.exit_status, 0) << tests::describe(run);

  // Each line after the header: station lon lat hour count msd p f00 ...
  std::vector<float> observed;
  std::vector<double> sitebins_p;
  std::istringstream lines(dir.read("out.txt"));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string station, lon, lat, hour, count;
    float msd = 0.0f;
    double p = 0.0;
    words >> station >> lon >> lat >> hour >> count >> msd >> p;
    observed.push_back(msd);
    sitebins_p.push_back(p);
  }
  ASSERT_EQ(observed.size(), 5u);

  const bootstrap_msd_table table = read_bootstrap_msd_table(dir.file("boot.txt"), 4, false);
  ASSERT_EQ(table.samples, 40);
  const std::vector<p_value_estimate> p = column_p_values(table, observed, miss);
  int between = 0;
  for (std::size_t k = 0; k < p.size(); ++k) {
    SCOPED_TRACE("column " + std::to_string(k));
    EXPECT_NEAR(static_cast<double>(p[k].at_least) / 40.0, sitebins_p[k], 0.6e-6);
    between += p[k].at_least > 0 && p[k].at_least < 40;
  }
  EXPECT_GE(between, 4);  // the comparison means something only between 0 and N
}

TEST(ColumnPValues, EachHourAndThePooledOne) {
  bootstrap_msd_table table;
  table.columns = {{0.1f, 0.2f, 0.3f, 0.4f}, {miss, miss, miss, miss}, {0.05f, 0.1f, 0.15f, 0.2f}};
  table.samples = 4;
  // The second hour has no values: its p-value is missing, not 1.
  const std::vector<p_value_estimate> p = column_p_values(table, std::vector<float>{0.25f, miss, 0.5f}, miss);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].at_least, 2);
  EXPECT_DOUBLE_EQ(p[0].p, 3.0 / 5.0);
  EXPECT_TRUE(std::isnan(p[1].p));
  EXPECT_EQ(p[1].samples, 4);
  EXPECT_EQ(p[2].at_least, 0);
  EXPECT_EQ(p[2].source, p_value_source::bound);  // four samples hold no tail
  EXPECT_DOUBLE_EQ(p[2].p, 1.0 / 5.0);

  EXPECT_TRUE(std::isnan(column_p_values(table, std::vector<float>{0.25f, std::nanf(""), 0.5f}, miss)[1].p));
  EXPECT_THROW(column_p_values(table, std::vector<float>{0.25f, 0.5f}, miss), run_error);
}

}  // namespace

}  // namespace common
