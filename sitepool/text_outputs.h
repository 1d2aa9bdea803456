// The four text outputs of sitepool, each created or replaced, written whole
// and closed before the next. Every one throws run_error naming its file when
// the file cannot be created or written.
#pragma once

#include <string_view>

#include "common/hour_set.h"
#include "sitepool/joined_file.h"
#include "sitepool/parameters.h"
#include "sitepool/pooled_statistics.h"

namespace sitepool {

// The summary: number of stations and of p-value bins, the axis limits when
// grads_out is true, then per hour the shares of p <= 0.001, 0.01 and 0.05.
void write_summary(std::string_view path, const parameters& params, const common::hour_set& hours, std::int32_t n_stations,
                   const pooled_statistics& stats, const axis_limits& limits);

// The mean rank histogram of every hour of the set.
void write_pooled_histograms(std::string_view path, const common::hour_set& hours, const pooled_statistics& stats);

// Code, position and pooled-line p-value of every station.
void write_station_p_values(std::string_view path, const station_list& stations);

// The p-value histogram of every hour of the set, bins 1..nbins_p.
void write_p_value_histograms(std::string_view path, const common::hour_set& hours, std::int32_t nbins_p,
                              const pooled_statistics& stats);

}  // namespace sitepool
