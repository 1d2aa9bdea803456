// Value kinds shared by parameter keys and free-format record items.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace common {

enum class value_kind { text, integer, logical, real };

// A text of exactly N characters, blank-padded on the right, as file names
// (160) and station codes (3) are held.
template <std::size_t N>
struct fixed_text {
  std::array<char, N> chars;

  fixed_text() { chars.fill(' '); }

  // The text as held, all N characters.
  std::string_view padded() const { return {chars.data(), N}; }

  // The text without its trailing blanks: how a file name is used.
  std::string_view trimmed() const {
    std::size_t n = N;
    while (n > 0 && chars[n - 1] == ' ') --n;
    return {chars.data(), n};
  }
};

// Cuts or blank-pads text into the n characters at target.
void store_text(char* target, std::size_t length, std::string_view text);

template <std::size_t N>
void assign_text(fixed_text<N>& target, std::string_view text) {
  store_text(target.chars.data(), N, text);
}

// Where one typed value goes: a parameter key's storage or a record item.
struct value_ref {
  value_kind kind;
  void* target;
  std::size_t length;  // characters of a text; unused otherwise
};

inline value_ref ref(std::int32_t& v) { return {value_kind::integer, &v, 0}; }
inline value_ref ref(float& v) { return {value_kind::real, &v, 0}; }
inline value_ref ref(bool& v) { return {value_kind::logical, &v, 0}; }
template <std::size_t N>
value_ref ref(fixed_text<N>& t) {
  return {value_kind::text, t.chars.data(), N};
}

// Converts one value, as it stands in the input without quotes, into its
// target. Texts are cut or padded; integers take an optional sign and digits;
// logicals an optional point and T or F; reals also D exponents, NaN and
// Infinity. Returns false, leaving the target unchanged, when the text is not
// a value of the target's kind.
bool convert_value(std::string_view text, const value_ref& target);

}  // namespace common
