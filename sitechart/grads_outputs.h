// sitechart's GrADS data files: the time series with its seven plotted
// quantiles by slot and day, and the rank histograms of the five slots.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "sitechart/chart_tables.h"

namespace sitechart {

// One day block of nyears + 7 records per slot (outermost) and day: the values
// of the years year1.. in order, then the plotted quantiles. Written in place
// over an existing file without shortening it. A negative nyears puts the
// first quantile record at a number below 1: the run stops there with the
// file created but holding no new record.
void write_grads_time_series(std::string_view path, const time_series& series, const quantile_table& quantiles);

// 500 records: the 100 bins of slots 1 to 5 in order.
void write_grads_rank_histograms(std::string_view path, const rank_histograms& histograms);

}  // namespace sitechart
