// The record shapes of the input files that more than one program reads:
// each function gives the typed items of one record, in their order, for
// read_free_record. A station field reads a text of three characters or an
// integer, by `code_in_char`.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/calendar.h"
#include "common/free_record.h"
#include "common/station.h"
#include "common/values.h"

namespace common {

// Time series record: year, month, day, hour and the value.
std::array<value_ref, 5> time_series_items(date_hour& time, float& value);

// Lines of one kind that a reader met: how many, and the first.
struct line_tally {
  std::int64_t count = 0;
  std::int64_t first_line = 0;  // counted from 1; 0 while count is 0
  void add(std::int64_t line) {
    if (count++ == 0) first_line = line;
  }
};

// What the reading of a time series met beyond plain records, for the
// warnings of common/series_warnings.h.
struct time_series_lines {
  // Records made bad by a line that ends in a comma before their five
  // values: a CSV writer's missing value (pandas writes an empty last field).
  line_tally comma_ended;
  // Records that went on over the next line: by the line where each began.
  line_tally continued;
};

// Reads the next time series record as read_free_record does with
// time_series_items, except that a line ending in a comma before the five
// values are read makes the record bad: the next line starts a new one
// rather than giving this one its value. Plain one-line records take the
// fast path; the others are noted in `lines`.
record_outcome read_time_series_record_beyond_plain(text_source& source, date_hour& time, float& value,
                                                     time_series_lines& lines);
inline record_outcome read_time_series_record(text_source& source, date_hour& time, float& value,
                                              time_series_lines& lines) {
  std::string_view line;
  if (!source.next_line(line)) return record_outcome::end;
  // text_source ends every line with a byte that no value holds.
  if (read_terminated_values(line, time.year, time.month, time.day, time.hour, value) ||
      read_plain_values(line, time.year, time.month, time.day, time.hour, value)) {
    return record_outcome::ok;
  }
  source.reread_line();
  return read_time_series_record_beyond_plain(source, time, value, lines);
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
