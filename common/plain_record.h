// The fast path of the free-format record reader: a record of plain values
// on one line, separated by blanks or single commas. Any other form (a quote,
// a repeat, a slash, an empty field, a record that goes on over the next
// line, a value that the scan does not take) is left to the general reader,
// which reads the same line again and gives the same result.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace common {

namespace plain {

enum char_class : unsigned char { value_char, blank_char, comma_char, general_char };

constexpr std::array<unsigned char, 256> make_char_classes() {
  std::array<unsigned char, 256> classes{};
  classes[' '] = classes['\t'] = classes['\r'] = blank_char;
  classes[','] = comma_char;
  classes['\''] = classes['"'] = classes['*'] = classes['/'] = general_char;
  return classes;
}
inline constexpr std::array<unsigned char, 256> char_classes = make_char_classes();

inline unsigned char class_of(char c) { return char_classes[static_cast<unsigned char>(c)]; }

inline bool ends_value(const char* p, const char* end) {
  return p == end || class_of(*p) == blank_char || class_of(*p) == comma_char;
}

// Moves p to the first character of the next value: blanks, and one comma
// after a value, may come before it. Null when the line ends first or holds
// something for the general reader.
inline const char* skip_to_value(const char* p, const char* end, bool comma_allowed) {
  for (;; ++p) {
    if (p == end) return nullptr;
    const unsigned char c = class_of(*p);
    if (c == value_char) return p;
    if (c == general_char) return nullptr;
    if (c == comma_char) {
      if (!comma_allowed) return nullptr;
      comma_allowed = false;
    }
  }
}

inline bool is_digit(char c) { return static_cast<unsigned char>(c) - unsigned{'0'} <= 9; }

// Adds the digits that start at p to m; the end of the digits. m wraps only
// past 19 digits, which every caller refuses.
inline const char* add_digits(const char* p, const char* end, std::uint64_t& m) {
  for (; p < end && is_digit(*p); ++p) m = m * 10 + static_cast<unsigned char>(*p - '0');
  return p;
}

// An optional sign and at most 10 digits, ending at a separator: the end of
// the value, or null for the general reader.
inline const char* scan_integer(const char* p, const char* end, std::int32_t& target) {
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  std::uint64_t magnitude = 0;
  const char* const digits = p;
  p = add_digits(p, end, magnitude);
  if (p == digits || p - digits > 10 || !ends_value(p, end)) return nullptr;
  const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (value < INT32_MIN || value > INT32_MAX) return nullptr;
  target = static_cast<std::int32_t>(value);
  return p;
}

// A real that is not a short decimal (an exponent, a long mantissa), read as
// from_chars reads it; false for the general reader (words, plus signs, D
// exponents, values beyond the float range).
bool convert_long_real(std::string_view text, float& target);

inline constexpr float powers_of_ten[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f};

// A real ending at a separator: the end of the value, or null for the general
// reader. A short decimal such as -12.75, at most 9 digits that make an
// integer m up to 2^24, is m / 10^decimals: both are exact floats, and one
// IEEE division of them is the correctly rounded value, the same that
// from_chars gives.
inline const char* scan_real(const char* p, const char* end, float& target) {
  const char* const begin = p;
  const bool negative = *p == '-';
  if (negative) ++p;
  std::uint64_t m = 0;
  const char* const whole = p;
  p = add_digits(p, end, m);
  std::ptrdiff_t digits = p - whole;
  std::ptrdiff_t decimals = 0;
  if (p < end && *p == '.') {
    const char* const fraction = ++p;
    p = add_digits(p, end, m);
    decimals = p - fraction;
    digits += decimals;
  }
  if (digits > 0 && digits <= 9 && m <= (1u << 24) && ends_value(p, end)) {
    const float magnitude = static_cast<float>(m);
    const float value = decimals > 0 ? magnitude / powers_of_ten[decimals] : magnitude;
    target = negative ? -value : value;
    return p;
  }
  while (p < end && class_of(*p) == value_char) ++p;
  if (p < end && class_of(*p) == general_char) return nullptr;
  return convert_long_real({begin, static_cast<std::size_t>(p - begin)}, target) ? p : nullptr;
}

inline const char* scan_item(const char* p, const char* end, std::int32_t& target) { return scan_integer(p, end, target); }
inline const char* scan_item(const char* p, const char* end, float& target) { return scan_real(p, end, target); }

}  // namespace plain

// Reads a plain one-line record of integers and reals into the targets, in
// their order: what read_plain_record does with the same items, written out
// for one record shape so that no item's kind is looked up. False, with some
// targets possibly changed, when the line needs the general reader.
template <class... Targets>
bool read_plain_values(std::string_view line, Targets&... targets) {
  const char* p = line.data();
  const char* const end = p + line.size();
  bool comma_allowed = false;
  const auto next = [&](auto& target) {
    p = plain::skip_to_value(p, end, comma_allowed);
    if (p != nullptr) p = plain::scan_item(p, end, target);
    comma_allowed = true;
    return p != nullptr;
  };
  return (next(targets) && ...);
}

}  // namespace common
