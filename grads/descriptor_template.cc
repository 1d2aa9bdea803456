/*
 * Fills a template in one pass from left to right, copying the text between marks and looking up
 * each name in a short list of values; an inserted value is not scanned again, so an @ inside it
 * stays as text.
 */
#include "grads/descriptor_template.h"

#include "common/run_error.h"

namespace grads {

namespace {

const template_value* find_value(std::span<const template_value> values, std::string_view name) {
  for (const template_value& v : values) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

}  // namespace

std::string fill_template(std::string_view text, std::span<const template_value> values) {
  std::string filled;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('@', at);
    if (open == std::string_view::npos) {
      filled += text.substr(at);
      break;
    }
    const std::size_t close = text.find('@', open + 1);
    if (close == std::string_view::npos) throw common::run_error("the descriptor template has an unclosed @ mark");
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const template_value* v = find_value(values, name);
    if (v == nullptr) throw common::run_error("the descriptor template has no value for @" + std::string(name) + "@");
    filled += text.substr(at, open - at);
    filled += v->value;
    at = close + 1;
    const bool whole_line = (open == 0 || text[open - 1] == '\n') && at < text.size() && text[at] == '\n';
    // With X empty, "a\n@X@\nb" becomes "a\nb". A mark that ends the text without a line feed is
    // not counted as a whole line.
    if (v->value.empty() && whole_line) ++at;  // the line of an empty mark is left out, its line feed too
  }
  return filled;
}

}  // namespace grads
