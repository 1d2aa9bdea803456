#include "siteboot/value_grid.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "siteboot/normal_ranks.h"

namespace siteboot {
namespace {

// Whole °F from -40 to 120 converted to °C and rounded to 0.1, each taken
// `times` times.
std::vector<float> fahrenheit_in_celsius(int times) {
  std::vector<float> values;
  for (int f = -40; f <= 120; ++f) {
    for (int i = 0; i < times; ++i) {
      values.push_back(static_cast<float>(std::nearbyint((f - 32) * 5.0 / 9.0 * 10.0) / 10.0));
    }
  }
  return values;
}

TEST(ValueGrid, FindsTheStationsOwnValuesAndTheirStep) {
  struct row {
    const char* name;
    std::vector<float> values;
    std::size_t distinct;
    double step_low, step_high;
    bool repeats;
  };
  std::vector<float> tenths, fractions;
  for (int i = 0; i < 1000; ++i) {
    tenths.push_back(static_cast<float>((i % 50 - 25) / 10.0));
    fractions.push_back(static_cast<float>(std::sin(i * 0.37)));
  }
  const row rows[] = {
      {"tenths, each taken 20 times", tenths, 50, 0.0999, 0.1001, true},
      // The gaps of round(5k/9, 1) are 0.5 and 0.6: the grid is those values, not 0.1.
      {"whole F in C, twice each", fahrenheit_in_celsius(2), 161, 0.5, 0.6001, true},
      {"whole F in C, once each", fahrenheit_in_celsius(1), 161, 0.5, 0.6001, false},
      {"values with fractions of their own", fractions, 1000, 0.0, 0.01, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const value_grid grid = grid_of_values(r.values);
    EXPECT_EQ(grid.values.size(), r.distinct);
    EXPECT_EQ(grid.between.size() + 1, grid.values.size());
    EXPECT_GE(grid.step, r.step_low);
    EXPECT_LE(grid.step, r.step_high);
    EXPECT_EQ(grid.repeats, r.repeats);
  }
}

// A simulated value goes to the nearest of the values that occur: on the
// °F grid 0.3 °C is never observed, and 1.0 °C is 1.1 (33.98 °F).
TEST(ValueGrid, PutsAValueOnTheNearestValueThatOccurs) {
  const value_grid grid = grid_of_values(fahrenheit_in_celsius(2));
  const struct {
    double x;
    float expected;
  } rows[] = {{0.0, 0.0f}, {0.2, 0.0f}, {0.4, 0.6f}, {1.0, 1.1f}, {-0.25, 0.0f}, {-0.35, -0.6f}, {1000.0, 48.9f},
              {-1000.0, -40.0f}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_EQ(on_grid(grid, r.x), r.expected);
  }
}

// The score of a normal percentile goes to its quantile, so that a score
// falls below q_j as often as a right value does; a run of equal quantiles
// takes every score between its percentiles; below q_1 the tail stays below
// q_1, and a value on a run's value goes to the bin above the run.
TEST(ValueGrid, ScoresBecomeValuesThroughTheCellsQuantiles) {
  std::array<float, 99> q{};
  for (std::size_t j = 0; j < q.size(); ++j) q[j] = j < 10 ? 0.0f : static_cast<float>(j) * 0.1f;
  const cell_scale cell = scale_of_cell(q, 0.1);
  for (const std::size_t j : {0u, 9u, 10u, 49u, 98u}) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(value_of_score(cell, normal_percentiles[j]), q[j], 1e-6);
  }
  EXPECT_EQ(value_of_score(cell, 0.5 * (normal_percentiles[3] + normal_percentiles[4])), 0.0);
  EXPECT_LT(value_of_score(cell, normal_percentiles[0] - 1e-9), 0.0);
  EXPECT_LT(value_of_score(cell, -8.0), value_of_score(cell, -3.0));
  EXPECT_GT(value_of_score(cell, 8.0), value_of_score(cell, 3.0));
  EXPECT_EQ(bin_of_value(cell, -0.05f), 1);
  EXPECT_EQ(bin_of_value(cell, 0.0f), 11);  // above the run q_1 ... q_10
  EXPECT_EQ(bin_of_value(cell, 1.0f), 12);  // q_11 = 1.0: the bin above it
  EXPECT_EQ(bin_of_value(cell, 100.0f), 100);
}

// The bin found by walking from the score's own bin is the bin of the value
// on the grid among all the quantiles, for smooth quantiles and for
// quantiles on the grid in runs, at every score from far below to far above.
TEST(ValueGrid, ADrawOnTheGridTakesTheBinOfItsValue) {
  std::vector<float> tenths;
  for (int i = -60; i <= 60; ++i) tenths.push_back(static_cast<float>(i / 10.0));
  tenths.insert(tenths.end(), tenths.begin(), tenths.end());
  const value_grid grid = grid_of_values(tenths);
  for (const bool on_the_grid : {false, true}) {
    SCOPED_TRACE(on_the_grid ? "quantiles on the grid" : "smooth quantiles");
    std::array<float, 99> q{};
    for (std::size_t j = 0; j < q.size(); ++j) {
      const double v = 0.3 + 1.2 * normal_percentiles[j];
      q[j] = static_cast<float>(on_the_grid ? std::nearbyint(v * 10.0) / 10.0 : v);
    }
    const cell_scale cell = scale_of_cell(q, grid.step);
    for (double z = -7.0; z <= 7.0; z += 0.0007) {
      const grid_draw draw = draw_on_grid(cell, grid, z, normal_rank_grid());
      ASSERT_EQ(draw.value, on_grid(grid, value_of_score(cell, z))) << z;
      ASSERT_EQ(draw.bin, bin_of_value(cell, draw.value)) << z;
    }
  }
}

// Smooth quantiles 0.025 sd apart in the middle and values rounded to 0.1:
// bins stay empty and the rounding applies; to 0.001, or the bins' own
// normal scores (one value in every bin), it does not.
TEST(ValueGrid, AppliesWhereTheGridLeavesBinsEmptyOrValuesTie) {
  std::array<float, 99> q{};
  for (std::size_t j = 0; j < q.size(); ++j) q[j] = static_cast<float>(normal_percentiles[j]);
  const std::vector<cell_scale> cells{scale_of_cell(q, 0.1)};
  std::vector<float> coarse, fine, scores;
  for (int i = 0; i < 20000; ++i) {
    coarse.push_back(static_cast<float>((i % 61 - 30) / 10.0));
    fine.push_back(static_cast<float>((i % 6001 - 3000) / 1000.0));
    scores.push_back(static_cast<float>(normal_scores[static_cast<std::size_t>(i % 100)]));
  }
  EXPECT_TRUE(rounding_applies(grid_of_values(coarse), cells, 0.0));
  EXPECT_FALSE(rounding_applies(grid_of_values(fine), cells, 0.0));
  EXPECT_FALSE(rounding_applies(grid_of_values(scores), cells, 0.0));
  // Ties of fine values now and then with quantiles of their own are no
  // grid; quantiles in runs on the values' grid are.
  EXPECT_FALSE(rounding_applies(grid_of_values(fine), cells, 0.02));
  std::array<float, 99> on_grid_q{};
  for (std::size_t j = 0; j < q.size(); ++j) on_grid_q[j] = static_cast<float>(std::nearbyint(q[j] * 10.0) / 10.0);
  const std::vector<cell_scale> grid_cells{scale_of_cell(on_grid_q, 0.1)};
  EXPECT_TRUE(rounding_applies(grid_of_values(coarse), grid_cells, 0.5));
}

// Runs that sit the same way all year stay put; quantiles rounded about a
// seasonal mean that crosses many steps have runs that move; smooth
// quantiles have none.
TEST(ValueGrid, RunsOfEqualQuantilesThatStayPutAreFound) {
  // amplitude < 0: the mean moves by whole steps, a step a month.
  const auto cells_of = [](double amplitude, bool on_grid) {
    std::vector<cell_scale> cells;
    for (int day = 0; day < 365; ++day) {
      const double mean = amplitude < 0.0 ? 0.1 * (day / 31) : amplitude * std::sin(2.0 * M_PI * day / 365.0);
      std::array<float, 99> q{};
      for (std::size_t j = 0; j < q.size(); ++j) {
        const double v = mean + normal_percentiles[j];
        q[j] = static_cast<float>(on_grid ? std::nearbyint(v * 10.0) / 10.0 : v);
      }
      cells.push_back(scale_of_cell(q, 0.1));
    }
    return cells;
  };
  std::vector<cell_use> uses;
  for (std::uint32_t day = 0; day < 365; ++day) uses.push_back({day, 0, 4});
  const struct {
    const char* name;
    double amplitude;
    bool on_grid;
    bool stay;
  } rows[] = {{"on the grid, no season", 0.0, true, true},
              {"on the grid, a season of whole steps", -1.0, true, true},
              {"on the grid, a season of 2 sd", 2.0, true, false},
              {"smooth, no season", 0.0, false, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(quantile_runs_stay(cells_of(r.amplitude, r.on_grid), uses, 1), r.stay);
  }
}

}  // namespace
}  // namespace siteboot
