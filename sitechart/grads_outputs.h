// sitechart's GrADS data files: the time series with its seven plotted
// quantiles by slot and day, and the rank histograms of the five slots.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/grads_layout.h"
#include "sitechart/chart_tables.h"

namespace sitechart {

// The time series file: a block per slot (00, 06, 12, 18), a time step per
// day of the year, and in each the variables ts (a level per year of the
// window, left out when it holds none) and quant (the plotted quantiles).
// nyears is at least 0.
common::grads_layout time_series_layout(std::int64_t nyears);

// The rank histogram file: a block per slot (00, 06, 12, 18 and 24, the
// pooled line) holding hist, the 100 rank bins as levels.
common::grads_layout rank_histogram_layout();

// One day block of nyears + 7 records per slot (outermost) and day: the values
// of the years year1.. in order, then the plotted quantiles. Written in place
// over an existing file without shortening it. A negative nyears puts the
// first quantile record at a number below 1: the run stops there with the
// file created but holding no new record.
void write_grads_time_series(std::string_view path, const time_series& series, const quantile_table& quantiles);

// 500 records: the 100 bins of slots 1 to 5 in order.
void write_grads_rank_histograms(std::string_view path, const rank_histograms& histograms);

}  // namespace sitechart
