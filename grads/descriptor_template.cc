#include "descriptor_template.h"

#include "run_error.h"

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
  while (!text.empty()) {
    const std::size_t line_end = text.find('\n');
    const std::string_view line = text.substr(0, line_end == std::string_view::npos ? text.size() : line_end + 1);
    text.remove_prefix(line.size());

    std::string out;
    std::size_t at = 0;
    bool only_marks = true;
    while (at < line.size()) {
      const std::size_t open = line.find('@', at);
      const std::size_t close = open == std::string_view::npos ? open : line.find('@', open + 1);
      if (close == std::string_view::npos) {
        const std::string_view rest = line.substr(at);
        if (rest.find_first_not_of(" \n") != std::string_view::npos) only_marks = false;
        out += rest;
        break;
      }
      if (open > at) only_marks = false;
      out += line.substr(at, open - at);
      const std::string_view name = line.substr(open + 1, close - open - 1);
      const template_value* v = find_value(values, name);
      if (v == nullptr) throw run_error("the descriptor template has no value for @" + std::string(name) + "@");
      if (!v->value.empty()) only_marks = false;
      out += v->value;
      at = close + 1;
    }
    if (!only_marks || line.find('@') == std::string_view::npos) filled += out;
  }
  return filled;
}
