// The results of a run: the rank histogram text file and the GrADS data file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/domain.h"
#include "common/grads_layout.h"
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

// The GrADS data file: a block per hour of the set, named and placed by its
// hour's position in the set, then the pooled block (hour 24), each holding
// the station's position, the count, MSD and p-value, and the frequencies of
// the 100 rank bins as levels of freq.
common::grads_layout grads_file_layout(const common::hour_set& hours);

// Writes the blocks of grads_file_layout in place over an existing file.
void write_grads_file(const parameters& p, const common::hour_set& hours, const station_results& results);

}  // namespace sitebins
