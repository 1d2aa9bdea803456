#include "common/any_hour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/bootstrap_msd_table.h"
#include "common/run_error.h"
#include "tests/support/test_support.h"

namespace common {

namespace {

constexpr float miss = -9990000.0f;

// Five samples of three hours and the pooled MSD. The medians: 0.03 at the
// first hour, 0.3 at the second; the third has no values.
bootstrap_msd_table small_table() {
  bootstrap_msd_table table;
  table.columns = {
      {0.01f, 0.02f, 0.03f, 0.04f, 0.05f},
      {0.10f, 0.30f, 0.20f, 0.50f, 0.40f},
      {miss, miss, miss, miss, miss},
      {miss, miss, miss, miss, miss},  // pooled: not an hour
  };
  table.samples = 5;
  return table;
}

// The samples' statistic, max of MSD / median over the first two hours:
// 0.33, 1, 1, 1.67, 1.67.
TEST(AnyHourPValue, SmallTable) {
  struct row {
    const char* name;
    std::vector<float> observed;
    double statistic;
    std::int32_t hours_used;
    std::int64_t at_least;
    double p;
  };
  const double nan = std::nan("");
  const row rows[] = {
      // 0.045 / 0.03 = 1.5 and 0.36 / 0.3 = 1.2: reached by samples 4 and 5
      {"both hours", {0.045f, 0.36f, miss}, 1.5, 2, 2, 3.0 / 6.0},
      // The third hour has no bootstrap values, so its observed MSD cannot be scaled.
      {"an hour without bootstrap values", {0.045f, 0.36f, 0.9f}, 1.5, 2, 2, 3.0 / 6.0},
      // Without the first hour: 1.2 against 0.33, 1, 0.67, 1.67, 1.33
      {"first hour missing", {miss, 0.36f, miss}, 1.2, 1, 2, 3.0 / 6.0},
      {"first hour NaN", {std::nanf(""), 0.36f, miss}, 1.2, 1, 2, 3.0 / 6.0},
      // Sample 5's own MSDs: it ties and so reaches the observed value.
      {"a tie", {0.05f, 0.4f, miss}, 0.05f / 0.03f, 2, 1, 2.0 / 6.0},
      {"small", {0.001f, 0.001f, miss}, 0.001f / 0.03f, 2, 5, 1.0},
      // Beyond every sample: five samples are too few for a tail, the bound.
      {"beyond", {0.5f, 0.3f, miss}, 0.5f / 0.03f, 2, 0, 1.0 / 6.0},
      {"no hour with values", {miss, miss, miss}, nan, 0, 0, nan},
  };
  const bootstrap_msd_table table = small_table();
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const any_hour_statistics s = compute_any_hour_statistics(table, r.observed, miss);
    EXPECT_EQ(s.hours_used, r.hours_used);
    if (std::isnan(r.statistic)) {
      EXPECT_TRUE(std::isnan(s.observed));
    } else {
      EXPECT_NEAR(s.observed, r.statistic, 1e-6);
    }
    const p_value_estimate e = any_hour_p_value(table, r.observed, miss);
    EXPECT_EQ(e.samples, 5);
    EXPECT_EQ(e.at_least, r.at_least);
    if (std::isnan(r.p)) {
      EXPECT_TRUE(std::isnan(e.p));
    } else {
      EXPECT_DOUBLE_EQ(e.p, r.p);
      EXPECT_EQ(e.source, r.at_least > 0 ? p_value_source::counted : p_value_source::bound);
    }
  }
}

TEST(AnyHourPValue, SampleStatistics) {
  const any_hour_statistics s = compute_any_hour_statistics(small_table(), std::vector<float>{0.045f, 0.36f, miss}, miss);
  const std::vector<double> expected = {1.0 / 3.0, 1.0, 1.0, 5.0 / 3.0, 5.0 / 3.0};
  ASSERT_EQ(s.samples.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(s.samples[i], expected[i], 1e-6) << "sample " << i;
}

TEST(AnyHourPValue, EvenNumberOfSamplesTakesTheMiddlePair) {
  bootstrap_msd_table table;
  table.columns = {{0.4f, 0.1f, 0.3f, 0.2f}, {0.0f, 0.0f, 0.0f, 0.0f}};
  table.samples = 4;
  // The median is 0.25: the observed 0.5 scales to 2.
  EXPECT_NEAR(compute_any_hour_statistics(table, std::vector<float>{0.5f}, miss).observed, 2.0, 1e-6);
}

TEST(AnyHourPValue, OneObservedMsdPerHour) {
  EXPECT_THROW(compute_any_hour_statistics(small_table(), std::vector<float>{0.1f, 0.1f, 0.1f, 0.1f}, miss), run_error);
  EXPECT_THROW(compute_any_hour_statistics(small_table(), std::vector<float>{0.1f}, miss), run_error);
}

// A shift at one hour of four is found by the any-hour p-value where the
// pooled MSD, a quarter of whose histogram the hour makes, hides it.
TEST(AnyHourPValue, OneHoursFaultIsNotDiluted) {
  tests::test_random random(22);
  bootstrap_msd_table table;
  table.columns.resize(5);
  table.samples = 1000;
  for (std::int64_t s = 0; s < table.samples; ++s) {
    float pooled = 0.0f;
    for (std::size_t h = 0; h < 4; ++h) {
      // Chance MSDs around 0.01 with some spread.
      const float msd = 0.005f + 0.01f * static_cast<float>(random.uniform());
      table.columns[h].push_back(msd);
      pooled += msd / 16.0f;  // pooling four hours shrinks the chance MSD
    }
    table.columns[4].push_back(pooled);
  }
  // The third hour's MSD lies beyond every sample's; the pooled one, a
  // sixteenth of the four, lies within the chance MSDs of the pooled column.
  const std::vector<float> observed = {0.01f, 0.01f, 0.018f, 0.01f};
  float pooled = 0.0f;
  for (const float msd : observed) pooled += msd / 16.0f;
  EXPECT_GT(estimate_p_value(table.columns[4], pooled).p, 0.05);
  const p_value_estimate any_hour = any_hour_p_value(table, observed, miss);
  EXPECT_EQ(any_hour.at_least, 0);
  EXPECT_LE(any_hour.p, 1.0 / 1001.0);
}

}  // namespace

}  // namespace common
