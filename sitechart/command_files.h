// GrADS command files and the coordinates file: the vertical range of every
// plot, the colour of every year's curve and the MSD and p-value labels.
#pragma once

#include <array>
#include <cstdint>

#include "common/station.h"
#include "sitechart/chart_tables.h"
#include "sitechart/parameters.h"

namespace sitechart {

struct plot_ranges {
  std::array<float, hour_slots> lower;          // vmin(s) less 5 % of the range
  std::array<float, hour_slots> upper;          // vmax(s) plus 5 % of the range
  std::array<float, histogram_slots> hist_max;  // largest frequency, never below 0
};

// Ranges of the time series plots (1st and 99th quantiles and the present
// values of every day of the slot) and of the rank histogram plots.
plot_ranges compute_plot_ranges(const time_series& series, const quantile_table& quantiles,
                                const rank_histograms& histograms, float miss);

// Index 1..13 into the colour table for year index y of nyears: 7 for a
// single year, else spread evenly from 1 to 13.
std::int32_t colour_index(std::int64_t y, std::int64_t nyears);

// The GrADS colour number of year index y of nyears.
std::int32_t year_colour(std::int64_t y, std::int64_t nyears);

// Writes "vrange_commands" (the ranges), "time_series_commands" (a curve per
// year of the window), "coordinates" (the station's position) and, with rank
// histograms, the five "msd_and_p-value" files (each slot's MSD and p-value),
// each named by out_dir as a plain prefix. Throws run_error naming a file that
// cannot be written.
void write_command_files(const parameters& params, const plot_ranges& ranges, const common::station_fields& station,
                         const rank_histograms& histograms);

}  // namespace sitechart
