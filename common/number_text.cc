#include "common/number_text.h"

#include <array>

namespace common {

namespace {

// Wide enough for any shortest text of a double and for a float in fixed
// notation (up to 39 digits before the point).
constexpr std::size_t text_room = 64;

template <class Number, class... Format>
std::string text_of(Number value, Format... format) {
  std::array<char, text_room> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value, format...).ptr;
  return std::string(text.data(), end);
}

}  // namespace

std::string shortest_text(float value) { return text_of(value); }

std::string shortest_text(double value) { return text_of(value); }

std::string shortest_fixed_text(float value) { return text_of(value, std::chars_format::fixed); }

void append_shortest_text(std::string& text, float value) {
  char buffer[text_room];
  text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace common
