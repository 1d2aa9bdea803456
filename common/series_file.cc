/*
 * Reads and writes time series records. One reader takes up the records that the header's fast
 * path gave back and tallies the irregular ones; the other accepts a single strict line. Both
 * writers share the same time prefix and differ only in where the value's text comes from.
 */
#include "common/series_file.h"

#include <charconv>
#include <cmath>

#include "common/domain.h"
#include "common/number_text.h"

namespace common {

std::array<value_ref, 5> time_series_items(date_hour& time, float& value) {
  return {ref(time.year), ref(time.month), ref(time.day), ref(time.hour), ref(value)};
}

namespace {

bool is_blank_line(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void append_time(std::string& text, const date_hour& time) {
  char buffer[64];
  char* p = buffer;
  for (const std::int32_t field : {time.year, time.month, time.day, time.hour}) {
    // Four 32-bit integers of at most 11 characters, each with a blank, need 48 bytes, so the
    // buffer of 64 holds them.
    p = std::to_chars(p, buffer + sizeof buffer, field).ptr;
    *p++ = ' ';
  }
  text.append(buffer, p);
}

}  // namespace

record_outcome read_time_series_record_beyond_plain(text_source& source, date_hour& time, float& value,
                                                     time_series_lines& lines) {
  // Blank lines only separate records: a record begins on the next line that
  // holds anything.
  std::string_view line;
  do {
    if (!source.next_line(line)) return record_outcome::end;
  } while (is_blank_line(line));
  // The loop has already taken the line that holds something, so it is given back for the general
  // reader to start on.
  source.reread_line();
  const std::int64_t first_line = source.line_number();
  const std::array<value_ref, 5> items = time_series_items(time, value);
  bool comma_ended = false;
  const record_outcome outcome = read_free_record_general(source, items, comma_ended);
  // This test comes first so that a record enters one tally at most, even when it ran over several
  // lines before the comma.
  if (comma_ended) {
    lines.comma_ended.add(source.line_number());
  } else if (outcome != record_outcome::end && source.line_number() != first_line) {
    lines.continued.add(first_line);
  }
  return outcome;
}

void append_series_record(std::string& text, const date_hour& time, float value) {
  append_time(text, time);
  append_shortest_text(text, value);
  text += '\n';
}

void append_series_record(std::string& text, const date_hour& time, std::string_view value_text) {
  append_time(text, time);
  // The readers take a comma as a separator, so "3,5" would be read as two values; it is written
  // as "3.5".
  for (const char c : value_text) text += c == ',' ? '.' : c;
  text += '\n';
}

// The sign is ignored, so 9990000 counts as well as -9990000, and so do NaN and the infinities.
bool reaches_missing_code(double value) {
  return !std::isfinite(value) || std::fabs(value) >= std::fabs(static_cast<double>(preset_miss));
}

bool read_series_line(std::string_view line, date_hour& time, float& value) {
  const char* p = line.data();
  const char* const end = line.data() + line.size();
  // Fields are stored as they are parsed, so after a false return `time` may be partly
  // overwritten.
  for (std::int32_t* field : {&time.year, &time.month, &time.day, &time.hour}) {
    while (p < end && is_blank(*p)) ++p;
    const auto [next, error] = std::from_chars(p, end, *field);
    if (error != std::errc()) return false;
    p = next;
  }
  while (p < end && is_blank(*p)) ++p;
  const char* last = end;
  while (last > p && is_blank(last[-1])) --last;
  // from_chars takes no plus sign, so it is stepped over here.
  if (p < last && *p == '+') ++p;
  const auto [next, error] = std::from_chars(p, last, value);
  // The number must end where the trimmed line ends, which refuses "1.5 x" and a line ending in a
  // carriage return. from_chars also parses "nan" and "inf", hence the test for a finite value.
  return p < last && error == std::errc() && next == last && std::isfinite(value);
}

}  // namespace common
