// Loading one station's time series, quantiles and rank histograms into the
// tables by calendar day and six-hourly slot. Each loader fills its table
// with `miss` first, then reads its file once, record by record, skipping bad
// records and records that would fall outside its table.
#pragma once

#include <cstdint>

#include "common/text_source.h"
#include "sitechart/parameters.h"
#include "sitechart/chart_tables.h"

namespace sitechart {

// Time series records (year, month, day, hour, value) of the date window into
// `f`, optionally moved to the nearest slot first; 29 February is dropped and
// a later record for a cell replaces the earlier one.
void load_time_series(common::text_source& source, const parameters& params, chart_tables& tables);

// Quantile records at the hours 0, 6, 12 and 18 into `quant`, 29 February
// dropped. Every record read gives the station fields its station, longitude
// and latitude. Returns the number of records read, stored or not.
std::int64_t load_quantiles(common::text_source& source, const parameters& params, chart_tables& tables);

// Fills `hist` with `miss`; the lines of a rank histogram file at the hours
// 0, 6, 12, 18 and 24 into `hist`, `msd` and `pval` of slots 1 to 5. Every
// line read gives the station fields its station, longitude and latitude.
void load_rank_histograms(common::text_source& source, const parameters& params, chart_tables& tables);

// Fills `hist` with `miss` alone, for a run without rank histograms.
void clear_rank_histograms(const parameters& params, chart_tables& tables);

}  // namespace sitechart
