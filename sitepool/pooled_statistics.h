// Statistics over stations, per hour 0..24: the mean rank histogram, the
// histogram of the stations' p-values and the shares of small p-values.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/domain.h"
#include "common/hour_set.h"

namespace sitepool {

inline constexpr std::int32_t max_p_bins = 100;  // the most p-value bins the tables hold

// Indexed [hour][bin - 1]. Sums and counts while the joined file is read,
// shares after normalise_statistics.
struct pooled_statistics {
  std::array<std::int32_t, common::hour_cells> n_per_hour{};
  std::array<std::array<float, common::n_bins>, common::hour_cells> q_pooled{};
  std::array<std::array<float, max_p_bins>, common::hour_cells> p_hist{};  // bins 1..nbins_p in use
  std::array<float, common::hour_cells> p_le_001{};
  std::array<float, common::hour_cells> p_le_01{};
  std::array<float, common::hour_cells> p_le_05{};
};

// Adds one contributing record of `hour` (0..24): its relative frequencies to
// the hour's sums, its p-value to the p-value histogram and to the counters of
// p <= 0.001, 0.01 and 0.05.
void accumulate_record(pooled_statistics& stats, std::int32_t hour, float p_value,
                       std::span<const float, common::n_bins> freq, std::int32_t nbins_p, float miss);

// Turns the sums and counts of every hour of the set into means and shares;
// an hour without records gets 0 / 0, a NaN, in all of them.
void normalise_statistics(pooled_statistics& stats, const common::hour_set& hours, std::int32_t nbins_p);

// Heights of the tallest bars of the pooled line's (hour 24) histograms, in
// multiples of a flat histogram's height, times 1.02: the y-axis limits the
// GrADS plots are offered.
struct axis_limits {
  float p = 0.0f;
  float q = 0.0f;
};
axis_limits compute_axis_limits(const pooled_statistics& stats, std::int32_t nbins_p);

}  // namespace sitepool
