// The joined rank histogram file: the rank histogram files of many stations,
// one after another, read once and grouped into stations.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/domain.h"
#include "common/hour_set.h"
#include "common/text_source.h"
#include "common/values.h"
#include "sitepool/parameters.h"
#include "sitepool/pooled_statistics.h"

namespace sitepool {

inline constexpr std::int32_t max_stations = 10000;

// The stations found in the joined file, numbered from 1 (stored at index
// station - 1), and the p-value of each station's contributing record per
// hour, indexed [hour][station - 1]; `miss` where none contributed. The lists
// grow with the stations found, so a run touches memory in proportion to its
// file, up to max_stations.
struct station_list {
  std::int32_t n_lines = 0;  // records read whose hour is in the hour set
  std::int32_t n_stations = 0;
  std::vector<std::int32_t> stn_code;  // sequence number for text codes
  std::vector<float> stn_lon;
  std::vector<float> stn_lat;
  std::array<std::vector<float>, common::hour_cells> p_value;
  float miss = common::preset_miss;  // of the p-values not yet given
};

// Empties the list; the p-values of the stations found later start at `miss`.
void clear_stations(station_list& stations, float miss);

// Passes over the first line of the joined file, whatever it holds; throws
// run_error naming the file when it has no line at all.
void pass_over_first_line(common::text_source& source, std::string_view infile);

// Reads the rest of the joined file to its end. Every selected record (hour in
// the hour set) counts in n_lines and is grouped: a run of n_hours selected
// records makes one station, whose code and position come from the run's first
// record, and a record whose station, longitude or latitude differs from that
// first record begins a new station early, so one missing line cannot shift
// the stations after it. A record with a positive total number and a present
// first frequency contributes: its p-value is kept for its station and hour,
// and it is added to `stats`. Bad records and records whose hour lies outside
// 0..24 are passed over. Throws run_error naming the limit on a station past
// max_stations.
void read_joined_file(common::text_source& source, const parameters& params, const common::hour_set& hours, station_list& stations,
                      pooled_statistics& stats);

}  // namespace sitepool
