// The bootstrap MSD file and the p-values drawn from it.
#pragma once

#include <array>
#include <cstdint>

#include "common/domain.h"
#include "common/hour_set.h"
#include "common/station.h"
#include "sitebins/parameters.h"
#include "sitebins/statistics.h"

namespace sitebins {

struct p_values {
  std::array<float, common::hour_cells> p_value{};  // by hour 0..24
  std::int32_t n_boot = 0;                          // samples read
  // False when the first record does not fill its line exactly, ending before
  // the line's end or going on over the next: the file was made for an hour
  // set of another size, and its records are read out of step.
  bool first_record_fills_its_line = true;
};

// Reads the bootstrap MSD file (one record per sample: station, position, an
// unused integer, the MSD of each hour of the set and the pooled MSD) and sets
// each p-value to the share of samples whose MSD is at least the observed one.
// Every record read overwrites `station` with its station and position.
p_values compute_p_values(const parameters& p, const common::hour_set& hours, const rank_histograms& histograms,
                          common::station_fields& station);

}  // namespace sitebins
