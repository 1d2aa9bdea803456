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

// The value of a short decimal: at most 9 digits that make an integer m up to
// 2^24, `decimals` of them after the point. m and 10^decimals are both exact
// floats, and one IEEE division of them is the correctly rounded value, the
// same that from_chars gives.
inline float short_decimal(std::uint64_t m, std::ptrdiff_t decimals, bool negative) {
  const float magnitude = static_cast<float>(m);
  const float value = decimals > 0 ? magnitude / powers_of_ten[decimals] : magnitude;
  return negative ? -value : value;
}

// A real ending at a separator: the end of the value, or null for the general
// reader. A short decimal such as -12.75 is read by short_decimal, any other
// real as from_chars reads it.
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
    target = short_decimal(m, decimals, negative);
    return p;
  }
  while (p < end && class_of(*p) == value_char) ++p;
  if (p < end && class_of(*p) == general_char) return nullptr;
  return convert_long_real({begin, static_cast<std::size_t>(p - begin)}, target) ? p : nullptr;
}

inline const char* scan_item(const char* p, const char* end, std::int32_t& target) { return scan_integer(p, end, target); }
inline const char* scan_item(const char* p, const char* end, float& target) { return scan_real(p, end, target); }

// The strictest and fastest form, for a line whose next byte in memory is
// one that no value holds ('\n', '\r' or '\0', as text_source guarantees):
// every loop stops at that byte, so none needs to test for the line's end.
// It takes values separated by spaces alone, integers of at most 9 digits
// and reals that are short decimals; whatever it takes, the forms above read
// alike, and they read whatever it leaves.
namespace terminated {

inline const char* skip_spaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

inline unsigned digit_at(const char* p) { return static_cast<unsigned char>(*p) - unsigned{'0'}; }

// A value is stored only once it is known to end at a space or the line's
// end, as the other readers store it: a bad record keeps the values before
// its bad one, and only those.
inline bool ends_here(const char* p, const char* end) { return *p == ' ' || p == end; }

inline const char* scan_item(const char* p, const char* end, std::int32_t& target) {
  const bool negative = *p == '-';
  if (negative) ++p;
  const char* const digits = p;
  std::uint32_t m = 0;  // wraps only past 9 digits, which are refused
  for (unsigned d; (d = digit_at(p)) <= 9; ++p) m = m * 10 + d;
  if (p == digits || p - digits > 9 || !ends_here(p, end)) return nullptr;
  const auto magnitude = static_cast<std::int32_t>(m);
  target = negative ? -magnitude : magnitude;
  return p;
}

inline const char* scan_item(const char* p, const char* end, float& target) {
  const bool negative = *p == '-';
  if (negative) ++p;
  const char* const whole = p;
  std::uint64_t m = 0;  // wraps only past 19 digits, which are refused
  for (unsigned d; (d = digit_at(p)) <= 9; ++p) m = m * 10 + d;
  std::ptrdiff_t digits = p - whole;
  std::ptrdiff_t decimals = 0;
  if (*p == '.') {
    const char* const fraction = ++p;
    for (unsigned d; (d = digit_at(p)) <= 9; ++p) m = m * 10 + d;
    decimals = p - fraction;
    digits += decimals;
  }
  if (digits == 0 || digits > 9 || m > (1u << 24) || !ends_here(p, end)) return nullptr;
  target = short_decimal(m, decimals, negative);
  return p;
}

// The value at p after any spaces.
template <class Target>
[[gnu::always_inline]] inline bool scan_next(const char*& p, const char* end, Target& target) {
  p = scan_item(skip_spaces(p), end, target);
  return p != nullptr;
}

template <class... Targets>
[[gnu::always_inline]] inline bool scan_values(const char*& p, const char* end, Targets&... targets) {
  return (scan_next(p, end, targets) && ...);
}

}  // namespace terminated

}  // namespace plain

// read_plain_values for a line followed in memory by a byte that no value
// holds ('\n', '\r' or '\0'): the fast path of long files. False, with some
// targets possibly changed, when the line needs the other readers.
template <class... Targets>
bool read_terminated_values(std::string_view line, Targets&... targets) {
  const char* p = line.data();
  const char* const end = p + line.size();
  return plain::terminated::scan_values(p, end, targets...);
}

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
