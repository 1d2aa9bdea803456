// The results of a run: the rank histogram text file and the GrADS data file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/domain.h"
#include "common/hour_set.h"
#include "common/station.h"
#include "sitebins/parameters.h"
#include "sitebins/statistics.h"

namespace sitebins {

// What the outputs of a run carry.
struct station_results {
  common::station_fields station;
  rank_histograms histograms;
  std::array<float, common::hour_cells> p_value{};
};

// Header line text (without the leading blank of the file's lines).
std::string rank_histogram_header(bool code_in_char);

// One data line text (without the leading blank) for `hour`, 0..24.
void build_rank_histogram_line(std::string& line, bool code_in_char, const station_results& results, std::int32_t hour);

// Writes the header, a line per hour of the set in its order and the pooled line.
void write_rank_histogram_file(const parameters& p, const common::hour_set& hours, const station_results& results);

// Writes blocks of 105 floats (position, count, MSD, p-value, 100 frequencies):
// one per hour of the set at its position in the set, then the pooled block.
void write_grads_file(const parameters& p, const common::hour_set& hours, const station_results& results);

}  // namespace sitebins
