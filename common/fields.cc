/*
 * Builds output lines by appending to a string the caller owns, so a line grows from left to right
 * in the order of the calls. Integers and fixed-point values are formatted in a local buffer first
 * and then pass through one right-justifying helper, which keeps columns aligned even when a value
 * is too wide. The header functions append typed column names to a line in the same way.
 */
#include "common/fields.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace common {

namespace {

// Adds exactly `width` characters either way, so later columns stay in place: in 4 characters 123
// gets one leading blank and 12345 becomes ****.
void append_right_justified(std::string& line, std::string_view text, int width) {
  if (static_cast<int>(text.size()) > width) {
    line.append(static_cast<std::size_t>(width), '*');
    return;
  }
  line.append(static_cast<std::size_t>(width) - text.size(), ' ');
  line.append(text);
}

std::string_view column_role_name(column_role role) { return role == column_role::hdr ? "hdr" : "body"; }

std::string_view column_type_name(column_type type) {
  switch (type) {
    case column_type::string: return "string";
    case column_type::integer: return "integer";
    case column_type::real: return "real";
  }
  return "";
}

}  // namespace

void append_integer(std::string& line, std::int64_t value, int width) {
  // The longest 64-bit value takes 20 characters with its sign, so to_chars has room for every
  // input.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  append_right_justified(line, {digits, static_cast<std::size_t>(result.ptr - digits)}, width);
}

void append_two_digits(std::string& line, std::int64_t value) {
  if (value < 0 || value > 99) {
    line.append("**");
    return;
  }
  line.push_back(static_cast<char>('0' + value / 10));
  line.push_back(static_cast<char>('0' + value % 10));
}

void append_fixed(std::string& line, float value, int width, int decimals) {
  if (std::isnan(value)) {
    append_right_justified(line, "NaN", width);
    return;
  }
  if (std::isinf(value)) {
    const bool negative = value < 0.0f;
    const std::string_view word = negative ? "-Infinity" : "Infinity";
    const std::string_view short_word = negative ? "-Inf" : "Inf";
    // In 8 characters Infinity still fits, but -Infinity needs 9 and becomes -Inf.
    append_right_justified(line, static_cast<int>(word.size()) <= width ? word : short_word, width);
    return;
  }
  // to_chars with a precision rounds the exact binary value of the float to
  // the nearest decimal, an exact tie going to the even digit, as printf does.
  char small[128];
  char* text = small;
  std::string large;
  auto result = std::to_chars(small, small + sizeof small, value, std::chars_format::fixed, decimals);
  // A float has at most 39 digits before the point, so only a large `decimals` exhausts the first
  // buffer; the 64 extra characters below cover sign, digits and point.
  if (result.ec != std::errc()) {
    // Many decimals of a large magnitude: format again where the whole text fits.
    large.resize(64 + static_cast<std::size_t>(decimals));
    result = std::to_chars(large.data(), large.data() + large.size(), value, std::chars_format::fixed, decimals);
    text = large.data();
  }
  const auto length = static_cast<int>(result.ptr - text);
  std::string_view formatted(text, static_cast<std::size_t>(length));
  if (length > width) {
    // The zero before the point is the first thing to give up when room is short.
    if (formatted.starts_with("0.")) {
      formatted.remove_prefix(1);
    } else if (formatted.starts_with("-0.")) {
      // The minus sign overwrites the zero and the view starts one character later: -0.25 with 2
      // decimals in 4 characters becomes -.25.
      text[1] = '-';
      formatted = std::string_view(text + 1, static_cast<std::size_t>(length - 1));
    }
  }
  append_right_justified(line, formatted, width);
}

void append_text(std::string& line, std::string_view text) { line.append(text); }

void trim_right(std::string& line) {
  const std::size_t end = line.find_last_not_of(' ');
  // A line of blanks alone has no last non-blank character and becomes empty.
  line.erase(end == std::string::npos ? 0 : end + 1);
}

void append_column(std::string& line, std::string_view name, column_role role, column_type type) {
  if (!line.empty()) line.push_back(' ');
  line.append(name);
  line.push_back('@');
  line.append(column_role_name(role));
  line.push_back(':');
  line.append(column_type_name(type));
}

void append_bin_columns(std::string& line) {
  char name[] = "f00";
  for (int bin = 0; bin < 100; ++bin) {
    name[1] = static_cast<char>('0' + bin / 10);
    name[2] = static_cast<char>('0' + bin % 10);
    append_column(line, name, column_role::body, column_type::real);
  }
}

}  // namespace common
