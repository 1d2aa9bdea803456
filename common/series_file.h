// The series file (time series file): a record per time, "year month day hour
// value". siteprep and the example data write it; sitebins, siteboot and
// sitechart read it with the free-format reader, and siteprep reads back the
// files it wrote with the strict line reader. The record is laid out here
// alone, for both sides.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/calendar.h"
#include "common/free_record.h"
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

// Appends one record, ending in a line end, with the value as the shortest
// text that reads back as the same float.
void append_series_record(std::string& text, const date_hour& time, float value);

// Appends one record with the value as `value_text` gives it (digits as a
// user wrote them), a decimal comma written as the point the readers take.
void append_series_record(std::string& text, const date_hour& time, std::string_view value_text);

// Whether a value reaches the magnitude of the missing-value code of the
// series files (miss, -9990000), which sitebins would take for missing.
bool reaches_missing_code(double value);

// Reads a line that holds one record and nothing else, with blanks or tabs
// before each field: four integers, then a finite real, which may carry a
// plus sign. No check of the date; false when the line is not such a record.
bool read_series_line(std::string_view line, date_hour& time, float& value);

}  // namespace common
