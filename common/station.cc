/*
 * Handles the two kinds of station code, integer and character. One flag picks the field that is
 * read, the field that is written and the type named in the header column, so a caller must pass
 * the same flag to all of them; station_code_kind derives that flag from a code's text.
 */
#include "common/station.h"

#include <algorithm>

#include <cmath>
#include <cstdint>

#include "common/fields.h"

namespace common {

station_fields missing_station(float miss) {
  station_fields station;
  // A miss beyond the integer range (or NaN) has no whole-number value to give.
  const double whole = std::trunc(static_cast<double>(miss));
  // Converting a double outside the integer range is undefined, so the range is tested first. NaN
  // fails both comparisons and gives 0.
  station.number = (whole >= INT32_MIN && whole <= INT32_MAX) ? static_cast<std::int32_t>(whole) : 0;
  station.lon = miss;
  station.lat = miss;
  return station;
}

value_ref station_item(station_fields& station, bool code_in_char) {
  return code_in_char ? ref(station.code) : ref(station.number);
}

void append_station(std::string& line, const station_fields& station, bool code_in_char) {
  if (code_in_char) {
    append_text(line, station.code.padded());
  } else {
    append_integer(line, station.number, 6);
  }
}

void append_station_column(std::string& line, bool code_in_char) {
  append_column(line, "station", column_role::hdr, code_in_char ? column_type::string : column_type::integer);
}

std::optional<bool> station_code_kind(std::string_view code) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  // Digits are tested before the length, so "123" is an integer code. Ten digits fail here and
  // then fail the length test, giving nullopt.
  if (!code.empty() && code.size() <= 9 && std::all_of(code.begin(), code.end(), is_digit)) return false;
  if (code.size() != 3) return std::nullopt;
  for (const char c : code) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7f || c == '/' || c == '\\' || c == ',' || c == '\'' || c == '"') return std::nullopt;
  }
  return true;
}

}  // namespace common
