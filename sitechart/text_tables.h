// The plain text tables of sitechart: time series, plotted quantiles and
// rank histograms, each a typed column header and fixed-width lines.
#pragma once

#include <string_view>

#include "common/station.h"
#include "sitechart/chart_tables.h"
#include "sitechart/parameters.h"

namespace sitechart {

// Header and one line per year, day and hour of the date window; a value that
// is not present (magnitude at or above that of miss, or NaN) reads NaN.
void write_time_series_table(std::string_view path, const parameters& params, const common::station_fields& station,
                             const time_series& series);

// Header and the seven plotted quantiles of every day and hour, repeated for
// every year of the window so that its lines pair with the time series table.
void write_quantile_table(std::string_view path, const parameters& params, const common::station_fields& station,
                          const quantile_table& quantiles);

// Header and one line per slot, hours 0, 6, 12, 18 and 24: MSD, p-value and
// the 100 bins.
void write_rank_histogram_table(std::string_view path, const parameters& params, const common::station_fields& station,
                                const rank_histograms& histograms);

}  // namespace sitechart
