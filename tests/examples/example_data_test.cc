// The example data set shows what its catalogue says: with the bootstrap
// files that siteboot makes, sitebins finds large p-values where the
// quantiles fit, and p-values of 0 where they are too narrow or shifted, at
// the hours where they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/grads/grads_session.h"
#include "tests/support/test_support.h"

namespace tests {

namespace {

// p-value of each hour (24: pooled) in a rank histogram file.
std::map<int, double> p_values(const std::string& text) {
  std::map<int, double> result;
  const auto all = lines(text);
  for (std::size_t i = 1; i < all.size(); ++i) {
    const auto w = words(all[i]);
    result[std::stoi(w[3])] = number(w[6]);
  }
  return result;
}

TEST(ExampleData, sitebins_finds_what_each_station_was_made_to_show) {
  scratch_dir dir;
  const program_result made =
      run_program(MAKE_EXAMPLE_DATA_PATH, "", dir.path(), {.arguments = {".", "10147", "10637", "SCN"}});
  ASSERT_EQ(made.exit_status, 0) << made.err;

  struct row {
    const char* code;
    double low_p[5];   // the p-value of hours 0, 6, 12, 18 and 24 is at least this
    double high_p[5];  // ... and at most this
  };
  const row rows[] = {
      {"10147", {0.005, 0.005, 0.005, 0.005, 0.05}, {1, 1, 1, 1, 1}},  // quantiles fit
      {"10637", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},                     // too narrow everywhere
      {"SCN", {0.05, 0.05, 0, 0.05, 0}, {1, 1, 0, 1, 0.1}},            // too low at 12 UTC only
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    const std::string param = dir.read("stations/" + std::string(r.code) + "/sitebins.param");
    const program_result boot = run_program(SITEBOOT_PATH, param, dir.path());
    ASSERT_EQ(boot.exit_status, 0) << boot.err;
    const program_result run = run_program(SITEBINS_PATH, param, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto p = p_values(dir.read("sitebins/" + std::string(r.code) + ".txt"));
    ASSERT_EQ(p.size(), 5u);
    const int hours[] = {0, 6, 12, 18, 24};
    for (int i = 0; i < 5; ++i) {
      EXPECT_GE(p.at(hours[i]), r.low_p[i]) << "hour " << hours[i];
      EXPECT_LE(p.at(hours[i]), r.high_p[i]) << "hour " << hours[i];
    }
  }
}

TEST(ExampleData, an_unknown_station_code_is_refused) {
  scratch_dir dir;
  const program_result made = run_program(MAKE_EXAMPLE_DATA_PATH, "", dir.path(), {.arguments = {".", "99999"}});
  EXPECT_EQ(made.exit_status, 1);
  EXPECT_EQ(made.err, "make_example_data: no station of the example has one of the codes given\n");
}

}  // namespace

}  // namespace tests
