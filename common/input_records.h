// The record shapes of the input files that more than one program reads:
// each function gives the typed items of one record, in their order, for
// read_free_record. A station field reads a text of three characters or an
// integer, by `code_in_char`.
#pragma once

#include <array>
#include <cstdint>

#include "common/calendar.h"
#include "common/free_record.h"
#include "common/station.h"
#include "common/values.h"

namespace common {

// Time series record: year, month, day, hour and the value.
std::array<value_ref, 5> time_series_items(date_hour& time, float& value);

// Reads the next time series record into `time` and `value`, as
// read_free_record does with time_series_items, by the fast path for the
// record's shape.
inline record_outcome read_time_series_record(text_source& source, date_hour& time, float& value) {
  return read_free_record_of(source, time.year, time.month, time.day, time.hour, value);
}

// Quantile record: the station fields, month, day, hour and the 99 quantiles.
struct quantile_values {
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::array<float, 99> q{};
};
std::array<value_ref, 105> quantile_items(station_fields& station, bool code_in_char, quantile_values& values);

// Data line of the rank histogram file: the station fields, the hour, the
// number of values, the MSD, the p-value and the relative frequencies of the
// 100 rank bins. The header line is no valid record.
struct rank_histogram_values {
  std::int32_t hour = 0;
  float total_number = 0.0f;
  float msd = 0.0f;
  float p_value = 0.0f;
  std::array<float, 100> freq{};
};
std::array<value_ref, 107> rank_histogram_items(station_fields& station, bool code_in_char,
                                                rank_histogram_values& values);

}  // namespace common
