// Rounded values in the null: observations given to 0.1 °C, or whole °F
// converted to °C, take only the values of a grid, and judged against
// quantiles closer together than its step they leave most rank bins empty (a
// comb) whatever the quantiles are worth. A null that draws smooth scores
// would find fault with every such station; this one turns each simulated
// score into a value through the station's own quantiles of its cell, puts
// the value onto the station's grid and bins it as sitebins bins.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/domain.h"
#include "siteboot/normal_ranks.h"

namespace siteboot {

// The values a station's record takes. The grid is the station's distinct
// values themselves, not a step: whole °F converted to °C and rounded to 0.1
// take only round(5k/9, 1), and rounding simulated values to 0.1 would make
// values that never occur.
struct value_grid {
  std::vector<float> values;    // the distinct values, ascending
  // The midpoints of neighbouring values: values[i] takes what lies in
  // (between[i - 1], between[i]].
  std::vector<double> between;
  // The gap between neighbouring distinct values that the values see: the
  // median over all values of the gap up from each to the next distinct one.
  double step = 0.0;
  // Whether the values repeat enough to show a grid: at most half as many
  // distinct values as values (each value taken twice on average). Values
  // with fractions of their own are distinct almost to the last one.
  bool repeats = false;
};

// The grid of the station's values over its whole selected record: a
// calendar cell holds too few values to show it.
value_grid grid_of_values(std::span<const float> values);

// The number of a[0 .. n) below x (at_too: at or below), for
// ascending a: a search written so that the compiler picks without
// branching, since simulated values fall anywhere.
template <typename T, bool at_too>
std::size_t count_below(const T* a, std::size_t n, T x) {
  if (n == 0) return 0;
  const T* base = a;
  while (n > 1) {
    const std::size_t half = n / 2;
    base = (at_too ? base[half] <= x : base[half] < x) ? base + half : base;
    n -= half;
  }
  return static_cast<std::size_t>(base - a) + ((at_too ? *base <= x : *base < x) ? 1 : 0);
}

// The value of the grid nearest to x.
inline float on_grid(const value_grid& grid, double x) {
  return grid.values[count_below<double, false>(grid.between.data(), grid.between.size(), x)];
}

// The map from the null's normal scale to the values of one calendar cell:
// the percentile z_j of the standard normal goes to the cell's quantile q_j,
// a score between two of them to the point between their quantiles at the
// same fraction (linear on the normal scale), so that a score falls below
// q_j exactly as often as a value whose quantiles are right. Beyond the 1st
// and 99th percentiles the tails go on with the average slope between them,
// that of a normal whose outer percentiles are q_1 and q_99: a tail as a
// normal has, and one that never comes back to q_1 or q_99 where quantiles
// form runs of equal values (a value below q_1 stays below it unless the grid
// puts it on q_1). Where all 99 are equal, the tails take the grid's step per
// unit of score.
struct cell_scale {
  std::array<float, common::n_quantiles> q;
  // Segment b - 1 for a score in rank bin b: value = base + (z - start) * slope.
  struct segment {
    double base, start, slope;
  };
  std::array<segment, common::n_bins> segments;
};

cell_scale scale_of_cell(std::span<const float, common::n_quantiles> q, double step);

// The value of score z in the cell, before it goes onto the grid.
double value_of_score(const cell_scale& cell, double z);

// The rank bin (1 to 100) of a value as sitebins bins it: one more than the
// number of the cell's quantiles at or below it (ties go to the bin above).
inline std::int32_t bin_of_value(const cell_scale& cell, float value) {
  return static_cast<std::int32_t>(count_below<float, true>(cell.q.data(), cell.q.size(), value)) + 1;
}

// Score z of the cell as a value on the grid, and that value's rank bin.
// The score's own bin gives the segment; the grid moves the value by half
// a step at most, so its bin lies near and is found by walking from there:
// a few quantiles of one cache line, where the cells of a record are too
// many to stay in the cache.
struct grid_draw {
  float value;
  std::int32_t bin;
};
inline grid_draw draw_on_grid(const cell_scale& cell, const value_grid& grid, double z, const rank_grid& ranks) {
  std::int32_t b = rank_bin(z, ranks);
  const cell_scale::segment& s = cell.segments[static_cast<std::size_t>(b - 1)];
  const float value = on_grid(grid, s.base + (z - s.start) * s.slope);
  while (b < common::n_bins && cell.q[static_cast<std::size_t>(b - 1)] <= value) ++b;
  while (b > 1 && cell.q[static_cast<std::size_t>(b - 2)] > value) --b;
  return {value, b};
}

// The share of tied values above which the values are taken as rounded onto
// the quantiles, whatever the grid: sitebins' warning share.
constexpr double tied_rounding_share = 0.01;

// Whether the station's values need the rounding-aware null: their grid
// shows (values repeat) and is coarser than the quantiles of a cell that
// holds values, or more than 1 % of the values tie with a quantile where the
// step reaches the narrowest gap between neighbouring quantiles (quantiles
// on the grid). Coarser: a bin between two neighbouring quantiles of the
// cell narrower than the step holds none of the station's values. Values as
// fine as the quantiles fill every bin and keep the smooth null, however
// often they repeat, and so do values of 0.01 that tie now and then with
// quantiles of 0.001.
bool rounding_applies(const value_grid& grid, std::span<const cell_scale> cells, double tied_share);

// Quantiles on the data's grid that stay put through the year. A run of
// equal quantiles gives its grid value the share of the percentiles it
// spans, and the value's true share lies anywhere within about ±1 % of that:
// an error the null cannot know, of the same sign in every cell where the
// runs sit the same way, and so many times the sampling error of a record's
// histogram. Where the cell's centre moves through the year across the grid
// (a seasonal cycle of several steps), the runs begin and end at other
// percentiles from one day to the next and the errors of the cells average
// out. "Stay put" is the pattern of runs, not the values: which neighbouring
// quantiles are equal (98 flags). A cycle that moves the quantiles by whole
// steps keeps that pattern and its errors; moving by parts of a step changes
// it. The runs stay put when, at some hour of the set, the cells that hold at
// least half of the hour's values share one pattern with at least one run.
struct cell_use {
  std::uint32_t cell;   // index into the cells
  std::uint8_t slot;    // the hour's place in the set
  std::int64_t values;  // the station's values in the cell
};
bool quantile_runs_stay(std::span<const cell_scale> cells, std::span<const cell_use> uses, std::int32_t hour_count);

// The line of the facts and reports for stations where quantile_runs_stay.
constexpr const char* runs_not_calibrated_text = "quantiles on the data's grid: not calibrated";

}  // namespace siteboot
