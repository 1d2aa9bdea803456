// Fixed-width fields of the text outputs, and the typed column header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// Integer right-justified in `width` characters, a minus sign when negative;
// `width` asterisks when it does not fit.
void append_integer(std::string& line, std::int64_t value, int width);

// Integer as two digits with a leading zero ("06"); two asterisks outside 0..99.
void append_two_digits(std::string& line, std::int64_t value);

// Fixed point: `value` rounded to `decimals` decimals from its exact binary
// value (ties to even), right-justified in `width` characters. A zero before
// the point when the magnitude is below 1 and the field has room for it; a
// minus sign on every negative value, also one that rounds to zero. NaN reads
// NaN, infinities Infinity and -Infinity (Inf when the field is narrower);
// `width` asterisks when the text does not fit.
void append_fixed(std::string& line, float value, int width, int decimals);

// The common float field: 16 characters, 6 decimals.
inline void append_real16(std::string& line, float value) { append_fixed(line, value, 16, 6); }

// Three characters of a station code as stored.
void append_text(std::string& line, std::string_view text);

// Removes trailing blanks.
void trim_right(std::string& line);

// Typed column header: names "name@role:type" separated by single blanks.
enum class column_role { hdr, body };
enum class column_type { string, integer, real };

// Appends "name@role:type", with one blank before it unless `line` is empty.
void append_column(std::string& line, std::string_view name, column_role role, column_type type);

// Appends the hundred bin columns " f00@body:real" ... " f99@body:real".
void append_bin_columns(std::string& line);

}  // namespace common
