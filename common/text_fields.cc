#include "common/text_fields.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "common/run_error.h"

namespace common {

std::vector<std::string> split_fields(std::string_view text, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    fields.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  fields.emplace_back(text.substr(start));
  return fields;
}

std::vector<std::string> split_list(std::string_view text, char separator) {
  std::vector<std::string> items;
  for (std::string& item : split_fields(text, separator)) {
    if (!item.empty()) items.push_back(std::move(item));
  }
  return items;
}

std::string shell_quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

namespace {

enum class reading { done, cannot_open, cannot_read };

reading read_into(const std::filesystem::path& path, std::string& content) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return reading::cannot_open;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return reading::cannot_read;
  content = std::move(text).str();
  return reading::done;
}

}  // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::string content;
  if (read_into(path, content) != reading::done) return std::nullopt;
  return content;
}

std::string read_needed_file(const std::filesystem::path& path) {
  std::string content;
  switch (read_into(path, content)) {
    case reading::done: return content;
    case reading::cannot_open: throw file_error("open", path.string());
    case reading::cannot_read: throw file_error("read", path.string());
  }
  return content;
}

}  // namespace common
