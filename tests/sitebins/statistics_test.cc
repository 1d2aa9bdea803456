/*
 * Checks the frequencies and msd scores that compute_histograms derives from binned counts. Tests
 * choose hours with use_hours, add values with count where they need them, call compute, then read
 * result, where rows 0 to 23 are single hours and row 24 is the pooled histogram.
 */
#include <gtest/gtest.h>

#include "sitebins/statistics.h"

namespace sitebins {

namespace {

constexpr float miss = common::preset_miss;

struct ComputeHistograms : ::testing::Test {
  hour_counts counts;
  common::hour_set hours;
  rank_histograms result;

  void use_hours(std::int32_t hour1, std::int32_t hour2, std::int32_t step) {
    hours = common::build_hour_set(hour1, hour2, step, 23);
  }

  // Counts `n` values of `hour` into 1-based `bin`.
  void count(std::int32_t hour, int bin, int n) {
    // The bin, hour and pooled tallies must grow together, or the totals no longer match the bins.
    counts.bins[static_cast<std::size_t>(hour)][static_cast<std::size_t>(bin - 1)] += static_cast<float>(n);
    counts.total_number[static_cast<std::size_t>(hour)] += n;
    counts.total_number_pooled += n;
  }

  void compute() { result = compute_histograms(counts, hours, miss); }
};

TEST_F(ComputeHistograms, two_values_in_every_bin_give_a_flat_histogram) {
  use_hours(0, 0, 6);
  for (int bin = 1; bin <= 100; ++bin) count(0, bin, 2);
  compute();
  for (float f : result.freq[0]) EXPECT_EQ(f, 0.01f);
  EXPECT_EQ(result.msd[0], 0.0f);
}

// Bin 37 is index 36. The score is (0.99² + 99 · 0.01²) / 0.01 = 99.
TEST_F(ComputeHistograms, all_values_in_one_bin_score_ninety_nine) {
  use_hours(0, 0, 6);
  count(0, 37, 5);
  compute();
  EXPECT_EQ(result.freq[0][36], 1.0f);
  EXPECT_EQ(result.freq[0][0], 0.0f);
  // 32-bit sums in bin order: the exact result, not just "about 99".
  EXPECT_EQ(result.msd[0], 99.00013732910156f);
}

// Pooling raw counts would give bin 1 a share of 7/1007; averaging the two hours gives 0.5.
TEST_F(ComputeHistograms, pooled_histogram_weighs_every_hour_the_same) {
  use_hours(0, 12, 12);
  count(0, 1, 7);
  count(12, 100, 1000);
  compute();
  EXPECT_EQ(result.freq[24][0], 0.5f);
  EXPECT_EQ(result.freq[24][99], 0.5f);
  EXPECT_EQ(result.freq[24][50], 0.0f);
  EXPECT_NEAR(result.msd[24], 49.0f, 1e-3f);
}

TEST_F(ComputeHistograms, an_hour_without_values_makes_the_pooled_histogram_missing) {
  // The set is 0, 6, 12 and 18; hour 6 gets no values.
  use_hours(0, 18, 6);
  count(0, 5, 3);
  count(12, 5, 3);
  count(18, 5, 3);
  compute();
  for (float f : result.freq[6]) EXPECT_EQ(f, miss);
  EXPECT_EQ(result.msd[6], miss);
  for (float f : result.freq[24]) EXPECT_EQ(f, miss);
  EXPECT_EQ(result.msd[24], miss);
  EXPECT_EQ(result.freq[12][4], 1.0f);
  EXPECT_EQ(result.total_number[6], 0);
}

TEST_F(ComputeHistograms, an_empty_hour_set_leaves_the_pooled_frequencies_at_zero) {
  use_hours(18, 0, 6);
  compute();
  for (float f : result.freq[24]) EXPECT_EQ(f, 0.0f);
  // Summed in float like the score, since rounding can leave the total off 1.
  float expected = 0.0f;
  for (int i = 0; i < 100; ++i) expected += 0.01f;
  EXPECT_EQ(result.msd[24], expected);
}

}  // namespace

}  // namespace sitebins
