/*
 * Converts the text of one value into typed storage. convert_value picks a converter by the
 * target's kind, and each converter writes its target only once the whole text has been accepted.
 * Reals take the longest path: special words first, then a scan of the shape, then from_chars,
 * with the scanned shape deciding what an out-of-range result means.
 */
#include "common/values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace common {

// Fills exactly `length` characters and adds no terminating zero: with a length of 3, "AB" is
// stored as "AB " and "ABCD" as "ABC".
void store_text(char* target, std::size_t length, std::string_view text) {
  const std::size_t kept = std::min(length, text.size());
  if (kept > 0) std::memcpy(target, text.data(), kept);  // an empty view may point nowhere
  std::memset(target + kept, ' ', length - kept);
}

namespace {

// Plain comparisons, here and in lower, give the same answer in any locale and accept negative
// char values, which the <cctype> functions do not.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `word` must be in lower case, since only `text` is lowered.
bool equals_ignoring_case(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != word[i]) return false;
  }
  return true;
}

bool convert_integer(std::string_view text, std::int32_t& target) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // A sign alone is refused here, as is a second sign or a blank.
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return false;
  std::int64_t magnitude = 0;
  for (char c : text) {
    magnitude = magnitude * 10 + (c - '0');
    // The limit is 2147483648, one above the largest value, so that -2147483648 gets through.
    // Testing at every digit also keeps the 64-bit sum from overflowing, however long the text is.
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  // Refuses 2147483648 without a minus sign, which the loop let pass.
  if (value > std::numeric_limits<std::int32_t>::max()) return false;
  target = static_cast<std::int32_t>(value);
  return true;
}

// Only the first letter after an optional point counts: ".TRUE.", "t" and "Txt" all give true.
bool convert_logical(std::string_view text, bool& target) {
  if (!text.empty() && text[0] == '.') text.remove_prefix(1);
  if (text.empty()) return false;
  const char letter = lower(text[0]);
  if (letter != 't' && letter != 'f') return false;
  target = letter == 't';
  return true;
}

// Shape of a decimal number: sign, digits with an optional point, optional
// exponent (E or D) with sign and digits. Fills the pieces the conversion needs.
struct decimal_shape {
  bool negative = false;
  std::string_view digits_before_point;
  std::string_view digits_after_point;
  bool d_exponent = false;
  std::int64_t exponent = 0;  // clamped: only its order of magnitude matters when huge
};

bool scan_decimal(std::string_view text, decimal_shape& shape) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) shape.negative = text[i++] == '-';
  const std::size_t int_begin = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  shape.digits_before_point = text.substr(int_begin, i - int_begin);
  if (i < text.size() && text[i] == '.') {
    const std::size_t frac_begin = ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
    shape.digits_after_point = text.substr(frac_begin, i - frac_begin);
  }
  // "5." and ".5" pass, but a lone "." or sign has no digit on either side.
  if (shape.digits_before_point.empty() && shape.digits_after_point.empty()) return false;
  if (i < text.size()) {
    const char marker = lower(text[i]);
    if (marker != 'e' && marker != 'd') return false;
    shape.d_exponent = marker == 'd';
    ++i;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
      if (!is_digit(text[i])) return false;
      // Growth stops once the exponent reaches 1000000, so it stays below 10000000 and cannot
      // overflow; later digits are still checked.
      if (shape.exponent < 1000000) shape.exponent = shape.exponent * 10 + (text[i] - '0');
    }
    if (negative_exponent) shape.exponent = -shape.exponent;
  }
  return true;
}

// Decimal order of magnitude of the number's leading digit, for telling an
// overflow from an underflow.
std::int64_t order_of_magnitude(const decimal_shape& shape) {
  // For "12.5e3" the position starts at 2 and the first digit is not zero: 2 - 1 + 3 gives 4, as
  // in 1.25e4. For "0.004" the search goes on after the point and ends at -3.
  std::int64_t position = static_cast<std::int64_t>(shape.digits_before_point.size());
  for (char c : shape.digits_before_point) {
    if (c != '0') return position - 1 + shape.exponent;
    --position;
  }
  std::int64_t after = -1;
  for (char c : shape.digits_after_point) {
    if (c != '0') return after + shape.exponent;
    --after;
  }
  return std::numeric_limits<std::int64_t>::min();  // the number is zero
}

bool convert_real(std::string_view text, float& target) {
  std::string_view word = text;
  bool negative = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (equals_ignoring_case(word, "nan")) {
    target = std::numeric_limits<float>::quiet_NaN();
    return true;
  }
  if (equals_ignoring_case(word, "inf") || equals_ignoring_case(word, "infinity")) {
    target = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return true;
  }

  decimal_shape shape;
  // The scan takes the text with its sign, so shape.negative is set for the underflow case below.
  // It also guarantees a digit, so `number` is not empty when its first character is read.
  if (!scan_decimal(text, shape)) return false;
  // from_chars takes no plus sign and knows no D exponent.
  std::string_view number = text;
  if (number[0] == '+') number.remove_prefix(1);
  // Declared outside the branch because `number` may point into it until the conversion is done.
  std::string rewritten;
  if (shape.d_exponent) {
    rewritten.assign(number);
    for (char& c : rewritten) {
      // After a successful scan the only letter in the text is the exponent's, so nothing else can
      // change.
      if (c == 'd' || c == 'D') c = 'e';
    }
    number = rewritten;
  }
  float value = 0.0f;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small alike. The limits of a float lie far from 1 on
    // both sides, so the sign of the order tells them apart: "1e39" gives 39 and is refused,
    // "1e-60" gives -60 and becomes zero.
    if (order_of_magnitude(shape) > 0) return false;  // beyond the largest float
    // An underflow is accepted as a zero that keeps its sign.
    value = shape.negative ? -0.0f : 0.0f;
  } else if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
    return false;
  }
  target = value;
  return true;
}

}  // namespace

// The casts trust `kind`: `target` must point to an object of that type, or for a text to at least
// `length` characters. A text is never refused.
bool convert_value(std::string_view text, const value_ref& target) {
  switch (target.kind) {
    case value_kind::text:
      store_text(static_cast<char*>(target.target), target.length, text);
      return true;
    case value_kind::integer:
      return convert_integer(text, *static_cast<std::int32_t*>(target.target));
    case value_kind::logical:
      return convert_logical(text, *static_cast<bool*>(target.target));
    case value_kind::real:
      return convert_real(text, *static_cast<float*>(target.target));
  }
  return false;
}

}  // namespace common
