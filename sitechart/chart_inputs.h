// Loading one station's time series, quantiles and rank histograms by
// calendar day and six-hourly slot. Each loader starts from a table of
// `miss`, reads its file once, record by record, skipping bad records and
// records that would fall outside its table, and returns what it loaded.
#pragma once

#include <array>
#include <cstdint>

#include "common/input_records.h"
#include "common/station.h"
#include "common/text_source.h"
#include "sitechart/chart_tables.h"
#include "sitechart/parameters.h"

namespace sitechart {

// What the reading of a time series met beyond the values it stored.
struct series_reading {
  std::int64_t records_read = 0;  // read whole, stored or not
  common::time_series_lines lines;
};

// Time series records (year, month, day, hour, value) of the date window,
// optionally moved to the nearest slot first; 29 February is dropped and a
// later record for a cell replaces the earlier one. A line ending in a comma
// before the record's five values makes the record bad.
time_series load_time_series(common::text_source& source, const parameters& params, series_reading& reading);
inline time_series load_time_series(common::text_source& source, const parameters& params) {
  series_reading ignored;
  return load_time_series(source, params, ignored);
}

struct loaded_quantiles {
  quantile_table table;
  // The station fields as the records read left them: each record writes its
  // station, longitude and latitude over them, stored or not (a bad record
  // those before its bad value).
  common::station_fields station;
  std::int64_t records_read = 0;  // read whole, stored or not
  // By day and slot, when a time series was given: its values equal to one
  // of the cell's 99 quantiles (those of the cell's last record).
  std::array<std::int64_t, std::size_t{days_per_year} * hour_slots> tied_values{};
};

// Quantile records at the hours 0, 6, 12 and 18, 29 February dropped; the
// station fields start from `station`. With `series`, counts its values tied
// with each stored cell's quantiles.
loaded_quantiles load_quantiles(common::text_source& source, const parameters& params,
                                const common::station_fields& station, const time_series* series = nullptr);

// The values of the series that are not missing.
std::int64_t present_values(const time_series& series, float miss);

struct loaded_rank_histograms {
  rank_histograms histograms;
  common::station_fields station;  // as for loaded_quantiles
};

// The lines of a rank histogram file at the hours 0, 6, 12, 18 and 24 into
// slots 1 to 5; a slot without a line keeps miss. The station fields start
// from `station`.
loaded_rank_histograms load_rank_histograms(common::text_source& source, const parameters& params,
                                            const common::station_fields& station);

}  // namespace sitechart
