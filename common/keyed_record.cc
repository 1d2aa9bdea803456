/*
 * Writes and reads lines of tab-separated fields, keeping each line's whole text beside its split
 * fields so that a last field containing tabs can be recovered.
 */
#include "common/keyed_record.h"

#include <algorithm>

#include "common/joined.h"

namespace common {

// For a line of the fields done, 3, a, b, a count of 2 returns a and b with their tab; too few
// tabs give an empty text.
std::string keyed_line::after_fields(std::size_t count) const {
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    at = text.find('\t', at);
    if (at == std::string::npos) return "";
    ++at;
  }
  return text.substr(at);
}

std::string keyed_line_text(std::initializer_list<std::string_view> fields) { return joined(fields, "\t") + '\n'; }

std::string keyed_line_text(const std::vector<std::string>& fields) { return joined(fields, "\t") + '\n'; }

keyed_record read_keyed_record(std::string_view text, bool with_header) {
  keyed_record record;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    // Without a further '\n', find returns npos and min takes the end of the text.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (with_header && number == 1) {
      record.header = std::string(line);
      continue;
    }
    record.lines.push_back({number, std::string(line), split_fields(line, '\t')});
  }
  return record;
}

}  // namespace common
