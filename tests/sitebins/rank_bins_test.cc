/*
 * Pins down which of the 100 rank bins a value falls in: one more than the number of quantiles at
 * or below it. The bin is found in two ways, by update_frequencies, which adds to the counts, and
 * by plain_rank_bin on a quantile table, and random trials hold the two to the same answer. The
 * table's way is tried on sorted quantiles without NaN, so the check for those is tested too, as
 * is the refusal of missing quantiles.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "sitebins/observations.h"
#include "sitebins/quantile_table.h"
#include "tests/support/test_support.h"

namespace sitebins {

namespace {

constexpr float miss = common::preset_miss;

std::array<float, 99> ascending_quantiles() {
  std::array<float, 99> q{};
  std::iota(q.begin(), q.end(), 1.0f);  // q(k) = k
  return q;
}

// The bin that update_frequencies counts, by the binary search.
int bin_of(float x, const std::array<float, 99>& q) {
  // The counts start at zero, so one call leaves a single 1 at index bin - 1. A result of 0 means
  // that no bin was counted.
  std::array<float, 100> counts{};
  EXPECT_TRUE(update_frequencies(counts, x, q, miss));
  int bin = 0;
  for (int i = 0; i < 100; ++i) {
    if (counts[static_cast<std::size_t>(i)] == 1.0f) bin = i + 1;
  }
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0.0f), 1.0f);
  return bin;
}

// The bin that the run's own fast path gives for sorted quantiles: q stored
// as the quantiles of one cell of a quantile table.
int table_bin_of(float x, const std::array<float, 99>& q) {
  quantile_table table(miss);
  const std::size_t cell = quantile_cell(3, 15, 6);
  // classify_rows judges the quantiles already stored, so it comes after store and before the two
  // queries.
  table.store(cell, q);
  table.classify_rows();
  EXPECT_TRUE(table.is_plain(cell));
  return table.plain_rank_bin(cell, x);
}

TEST(UpdateFrequencies, places_values_among_the_quantiles_with_ties_going_up) {
  const auto q = ascending_quantiles();
  const struct {
    float x;
    int bin;
  } cases[] = {{0.5f, 1}, {1.0f, 2}, {1.5f, 2}, {50.0f, 51}, {98.99f, 99}, {99.0f, 100}, {1000.0f, 100}, {-1e30f, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("x = " + std::to_string(c.x));
    EXPECT_EQ(bin_of(c.x, q), c.bin);
    EXPECT_EQ(table_bin_of(c.x, q), c.bin);
  }
}

TEST(UpdateFrequencies, a_value_equal_to_a_run_of_equal_quantiles_lands_above_the_last) {
  auto q = ascending_quantiles();
  // q(1) to q(10) become 0 and q(11) stays 11: ten quantiles are at or below 0, so 0 goes to bin
  // 11.
  for (int k = 0; k < 10; ++k) q[static_cast<std::size_t>(k)] = 0.0f;
  EXPECT_EQ(bin_of(0.0f, q), 11);
  EXPECT_EQ(table_bin_of(0.0f, q), 11);
  EXPECT_EQ(bin_of(-0.1f, q), 1);
}

TEST(QuantileTable, the_count_for_sorted_quantiles_agrees_with_the_search) {
  // Sorted quantiles with runs of ties, and values on and between them.
  tests::test_random random(2024);
  for (int trial = 0; trial < 2000; ++trial) {
    std::array<float, 99> q{};
    // Levels are small multiples of 0.25, which a float holds exactly: ties are true ties, and a
    // probe 0.125 higher equals no quantile.
    float level = static_cast<float>(random.below(100)) - 50.0f;
    for (float& v : q) {
      if (random.below(3) != 0) level += static_cast<float>(random.below(8)) * 0.25f;  // a third repeat the last one
      v = level;
    }
    ASSERT_TRUE(is_sorted_without_nan(q));
    // The run's fast path: the quantile table with its guides and padding.
    quantile_table table(miss);
    const std::size_t cell = quantile_cell(1 + static_cast<std::int32_t>(random.below(12)), 1, 0);
    table.store(cell, q);
    table.classify_rows();
    ASSERT_TRUE(table.is_plain(cell));
    for (int probe = 0; probe < 22; ++probe) {
      // Probe 20 lies below the whole row (bin 1) and 21 above it (bin 100); the other even probes
      // hit a quantile, the odd ones lie just above one.
      const float x = probe == 20   ? q[0] - 1.0f
                      : probe == 21 ? q[98] + 1.0f
                      : probe % 2 == 0 ? q[random.below(99)]
                                       : q[random.below(99)] + 0.125f;
      SCOPED_TRACE("trial " + std::to_string(trial) + ", x = " + std::to_string(x));
      ASSERT_EQ(table.plain_rank_bin(cell, x), bin_of(x, q));
    }
  }
}

TEST(IsSortedWithoutNan, accepts_non_decreasing_quantiles_only) {
  auto q = ascending_quantiles();
  EXPECT_TRUE(is_sorted_without_nan(q));
  q[5] = q[4];
  EXPECT_TRUE(is_sorted_without_nan(q));
  q[5] = q[4] - 1.0f;
  EXPECT_FALSE(is_sorted_without_nan(q));
  q = ascending_quantiles();
  // NaN compares false with everything, so a search for a falling pair alone would let it through.
  q[98] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(is_sorted_without_nan(q));
}

TEST(UpdateFrequencies, accumulates_counts) {
  const auto q = ascending_quantiles();
  std::array<float, 100> counts{};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(update_frequencies(counts, 42.5f, q, miss));
  EXPECT_EQ(counts[42], 3.0f);
}

TEST(UpdateFrequencies, refuses_quantiles_whose_first_value_is_missing) {
  const struct {
    float first;
    // Missing goes by magnitude: 9990000 or more of either sign, infinity included. NaN compares
    // false and is not taken as missing.
    bool missing;
  } cases[] = {{-9990000.0f, true}, {9990000.0f, true}, {-12345678.0f, true}, {-9989999.0f, false},
               {std::numeric_limits<float>::infinity(), true}, {std::numeric_limits<float>::quiet_NaN(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("q(1) = " + std::to_string(c.first));
    auto q = ascending_quantiles();
    q[0] = c.first;
    std::array<float, 100> counts{};
    EXPECT_EQ(update_frequencies(counts, 50.0f, q, miss), !c.missing);
    if (c.missing) {
      EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0.0f), 0.0f);
    }
  }
}

}  // namespace

}  // namespace sitebins
