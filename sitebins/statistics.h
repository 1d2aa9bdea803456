// Relative frequencies, the pooled histogram and the MSD of each histogram.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/domain.h"
#include "common/hour_set.h"
#include "sitebins/observations.h"

namespace sitebins {

// Mean over the 100 bins of the squared relative departure from the flat
// frequency 0.01, summed in bin order in 32-bit floats.
float mean_squared_deviation(std::span<const float, common::n_bins> frequencies);

// The rank histograms of one station, indexed by hour 0..24 (24 pooled).
struct rank_histograms {
  std::array<std::int32_t, common::hour_cells> total_number{};  // values counted
  std::array<std::array<float, common::n_bins>, common::hour_cells> freq{};  // freq[hour][bin - 1]
  std::array<float, common::hour_cells> msd{};
};

// Turns the counts of every hour of the set into relative frequencies (miss
// for an hour without values), forms the pooled histogram (hour 24) as the
// unweighted mean of the hours, and computes every MSD.
rank_histograms compute_histograms(const hour_counts& counts, const common::hour_set& hours, float miss);

}  // namespace sitebins
