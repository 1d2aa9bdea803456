#include <gtest/gtest.h>

#include <memory>

#include "statistics.h"

namespace {

constexpr float miss = -9990000.0f;

struct statistics_fixture : ::testing::Test {
  std::unique_ptr<sitebins_tables> tables = std::make_unique<sitebins_tables>();
  sitebins_parameters p;

  statistics_fixture() {
    for (auto& column : tables->freq) column.fill(0.0f);
    tables->total_number.fill(0);
    tables->msd.fill(0.0f);
  }

  void use_hours(std::int32_t hour1, std::int32_t hour2, std::int32_t step) {
    select_hours(*tables, build_hour_set(hour1, hour2, step, 23));
  }

  // Counts `n` values of `hour` into 1-based `bin`.
  void count(std::int32_t hour, int bin, int n) {
    tables->freq[static_cast<std::size_t>(hour)][static_cast<std::size_t>(bin - 1)] += static_cast<float>(n);
    tables->total_number[static_cast<std::size_t>(hour)] += n;
  }
};

TEST_F(statistics_fixture, two_values_in_every_bin_give_a_flat_histogram) {
  use_hours(0, 0, 6);
  for (int bin = 1; bin <= 100; ++bin) count(0, bin, 2);
  compute_frequencies_and_msd(p, *tables);
  for (float f : tables->freq[0]) EXPECT_EQ(f, 0.01f);
  EXPECT_EQ(tables->msd[0], 0.0f);
}

TEST_F(statistics_fixture, all_values_in_one_bin_score_ninety_nine) {
  use_hours(0, 0, 6);
  count(0, 37, 5);
  compute_frequencies_and_msd(p, *tables);
  EXPECT_EQ(tables->freq[0][36], 1.0f);
  EXPECT_EQ(tables->freq[0][0], 0.0f);
  // 32-bit sums in bin order: the exact result, not just "about 99".
  EXPECT_EQ(tables->msd[0], 99.00013732910156f);
}

TEST_F(statistics_fixture, pooled_histogram_weighs_every_hour_the_same) {
  use_hours(0, 12, 12);
  count(0, 1, 7);
  count(12, 100, 1000);
  compute_frequencies_and_msd(p, *tables);
  EXPECT_EQ(tables->freq[24][0], 0.5f);
  EXPECT_EQ(tables->freq[24][99], 0.5f);
  EXPECT_EQ(tables->freq[24][50], 0.0f);
  EXPECT_NEAR(tables->msd[24], 49.0f, 1e-3f);
}

TEST_F(statistics_fixture, an_hour_without_values_makes_the_pooled_histogram_missing) {
  use_hours(0, 18, 6);
  count(0, 5, 3);
  count(12, 5, 3);
  count(18, 5, 3);
  compute_frequencies_and_msd(p, *tables);
  for (float f : tables->freq[6]) EXPECT_EQ(f, miss);
  EXPECT_EQ(tables->msd[6], miss);
  for (float f : tables->freq[24]) EXPECT_EQ(f, miss);
  EXPECT_EQ(tables->msd[24], miss);
  EXPECT_EQ(tables->freq[12][4], 1.0f);
  EXPECT_EQ(tables->total_number[6], 0);
}

TEST_F(statistics_fixture, an_empty_hour_set_leaves_the_pooled_frequencies_at_zero) {
  use_hours(18, 0, 6);
  compute_frequencies_and_msd(p, *tables);
  for (float f : tables->freq[24]) EXPECT_EQ(f, 0.0f);
  float expected = 0.0f;
  for (int i = 0; i < 100; ++i) expected += 0.01f;
  EXPECT_EQ(tables->msd[24], expected);
}

}  // namespace
