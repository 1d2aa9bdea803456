// Numbers as text and back: the shortest text that reads back as the same
// value, and the reading of a whole text as one number.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace common {

// The shortest text that reads back as the same value ("0.1", "1e+30",
// "nan", "-inf"), so that a number written and read again keeps every bit.
std::string shortest_text(float value);
std::string shortest_text(double value);

// Appends shortest_text(value) to `text` without a string of its own: the
// form of the record writers, which write millions of values.
void append_shortest_text(std::string& text, float value);

// The same in fixed notation, never with an exponent, for readers that take
// none: "0.00000015" for 1.5e-7; a whole number beyond the float's digits in
// full ("1000000020040877342720" for 1e21). "nan" and "inf" as above.
std::string shortest_fixed_text(float value);

// The number that the whole of `text` spells as std::from_chars reads it (no
// blanks, no '+', no hex prefix); nullopt for an empty text, any character
// left over, or a value beyond the type's range.
template <class Number>
std::optional<Number> parse_whole(std::string_view text) {
  Number value{};
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace common
