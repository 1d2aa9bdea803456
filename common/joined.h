// Lists for messages and records: "a, b, c".
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace common {

// The items' texts with `separator` between each two, in the range's order;
// text_of(item) gives an item's text.
template <class Range, class Text>
std::string joined(Range&& items, std::string_view separator, Text text_of) {
  std::string text;
  bool first = true;
  for (const auto& item : items) {
    if (!first) text += separator;
    text += text_of(item);
    first = false;
  }
  return text;
}

// The same for items that are text already.
template <class Range>
std::string joined(Range&& items, std::string_view separator) {
  return joined(std::forward<Range>(items), separator, [](const auto& item) -> std::string_view { return item; });
}

}  // namespace common
