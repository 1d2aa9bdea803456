/*
 * Finds the grid that a station's rounded values lie on and judges the quantiles against it. The
 * step from grid_of_values goes into scale_of_cell, as the fallback slope of the tails, and into
 * rounding_applies, which compares it with the gaps between quantiles. value_of_score evaluates
 * the map that scale_of_cell builds. quantile_runs_stay needs no grid: it looks only at which
 * neighbouring quantiles are equal.
 */
#include "siteboot/value_grid.h"

#include <algorithm>
#include <bitset>
#include <limits>
#include <map>
#include <string>


namespace siteboot {

value_grid grid_of_values(std::span<const float> values) {
  value_grid grid;
  if (values.empty()) return grid;
  std::vector<float> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  // Each distinct value with the number of values that take it.
  std::vector<std::int64_t> taken;
  // Sorting has put equal values side by side, so comparing with the last distinct value is
  // enough.
  for (const float v : sorted) {
    if (grid.values.empty() || v != grid.values.back()) {
      grid.values.push_back(v);
      taken.push_back(0);
    }
    ++taken.back();
  }
  for (std::size_t i = 0; i + 1 < grid.values.size(); ++i) {
    grid.between.push_back(0.5 * (static_cast<double>(grid.values[i]) + static_cast<double>(grid.values[i + 1])));
  }
  grid.repeats = 2 * grid.values.size() <= sorted.size();
  // The median gap weighted by the values below it: the tails, where few
  // values lie far apart, do not make the step.
  std::vector<std::pair<double, std::int64_t>> gaps;
  // The largest value has no gap above it and gets no weight. For 1, 1, 1, 2, 2, 5 the gaps are 1
  // (weight 3) and 3 (weight 2); 2 * 3 >= 5 at the first, so the step is 1. With a single distinct
  // value the step stays 0.
  std::int64_t weight = 0;
  for (std::size_t i = 0; i + 1 < grid.values.size(); ++i) {
    gaps.emplace_back(static_cast<double>(grid.values[i + 1]) - static_cast<double>(grid.values[i]), taken[i]);
    weight += taken[i];
  }
  std::sort(gaps.begin(), gaps.end());
  std::int64_t below = 0;
  for (const auto& [gap, n] : gaps) {
    below += n;
    if (2 * below >= weight) {
      grid.step = gap;
      break;
    }
  }
  return grid;
}

cell_scale scale_of_cell(std::span<const float, common::n_quantiles> q, double step) {
  cell_scale cell;
  std::copy(q.begin(), q.end(), cell.q.begin());
  const auto& z = normal_percentiles;
  constexpr std::size_t last = common::n_quantiles - 1;
  double tail = (static_cast<double>(q[last]) - static_cast<double>(q[0])) / (z[last] - z[0]);
  // The negated test also catches a NaN slope.
  if (!(tail > 0.0)) tail = step > 0.0 ? step : 1.0;
  // Bin 1: below z_1; bin b (2 to 99): from z_(b-1) to z_b; bin 100: from z_99 up.
  cell.segments[0] = {q[0], z[0], tail};
  // Equal neighbouring quantiles give slope 0, so every score in that bin maps to the same value.
  for (std::size_t b = 1; b < last + 1; ++b) {
    cell.segments[b] = {q[b - 1], z[b - 1],
                        (static_cast<double>(q[b]) - static_cast<double>(q[b - 1])) / (z[b] - z[b - 1])};
  }
  cell.segments[last + 1] = {q[last], z[last], tail};
  return cell;
}

double value_of_score(const cell_scale& cell, double z) {
  // In bin 1 the score lies below the segment's start, so the product is negative and the value
  // falls below q_1.
  const cell_scale::segment& s = cell.segments[static_cast<std::size_t>(rank_bin(z, normal_rank_grid()) - 1)];
  return s.base + (z - s.start) * s.slope;
}

bool rounding_applies(const value_grid& grid, std::span<const cell_scale> cells, double tied_share) {
  if (grid.values.empty()) return false;
  double narrowest = std::numeric_limits<double>::infinity();
  bool empty_bin = false;
  for (const cell_scale& cell : cells) {
    for (std::size_t j = 0; j + 1 < cell.q.size(); ++j) {
      const double gap = static_cast<double>(cell.q[j + 1]) - static_cast<double>(cell.q[j]);
      narrowest = std::min(narrowest, gap);
      // The narrowest gap is updated before this skip, so that it covers every pair, including
      // equal quantiles with gap 0.
      if (!(gap > 0.0 && gap < grid.step) || empty_bin) continue;
      // The bin includes its lower quantile but not its upper. With grid values 1.0 and 1.1 and
      // quantiles 1.02 and 1.05, the first value found is 1.1, which is not below 1.05: the bin is
      // empty.
      const auto first = std::lower_bound(grid.values.begin(), grid.values.end(), cell.q[j]);
      empty_bin = first == grid.values.end() || !(*first < cell.q[j + 1]);
    }
  }
  if (tied_share > tied_rounding_share && grid.step >= narrowest) return true;
  return grid.repeats && empty_bin;
}

bool quantile_runs_stay(std::span<const cell_scale> cells, std::span<const cell_use> uses, std::int32_t hour_count) {
  using pattern = std::bitset<common::n_quantiles - 1>;
  const auto pattern_of = [](const cell_scale& cell) {
    pattern runs;
    for (std::size_t j = 0; j + 1 < cell.q.size(); ++j) runs[j] = cell.q[j] == cell.q[j + 1];
    return runs;
  };
  for (std::int32_t slot = 0; slot < hour_count; ++slot) {
    std::map<std::string, std::int64_t> values_of_pattern;
    std::int64_t values = 0;
    for (const cell_use& use : uses) {
      if (use.slot != slot) continue;
      // Counted before the pattern is looked at, so cells without runs still weigh against the
      // half.
      values += use.values;
      const pattern runs = pattern_of(cells[use.cell]);
      // Keyed by text because std::bitset has no ordering for a map.
      if (runs.any()) values_of_pattern[runs.to_string()] += use.values;
    }
    for (const auto& [runs, n] : values_of_pattern) {
      if (values > 0 && 2 * n >= values) return true;
    }
  }
  return false;
}

}  // namespace siteboot
