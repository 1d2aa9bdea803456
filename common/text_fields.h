// Small text helpers that tables, plans and command lines share: fields
// split at a separator, lists of items, a word quoted for a POSIX shell, a
// whole file read at once, and the lines of a text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The fields of `text` between separators, empty ones kept: "a\t\tb" gives
// "a", "", "b"; an empty text gives one empty field.
std::vector<std::string> split_fields(std::string_view text, char separator);

// The items of a list such as "10637,ABC": empty items left out.
std::vector<std::string> split_list(std::string_view text, char separator);

// The text as one word of a POSIX shell command line: between apostrophes,
// an apostrophe inside written '\''.
std::string shell_quoted(std::string_view text);

// `text` as a message quotes it: at most 80 characters, then "..." where it
// was cut, control bytes shown as '?', so that a diagnostic stays one short
// line whatever the input holds.
std::string shown_text(std::string_view text);

// The whole content of a regular file, or nullopt when it cannot be read or
// is not a regular file (a FIFO is never opened to wait for a writer).
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// The whole content of a regular file that must be there: throws run_error
// naming the file, whether it could not be opened or not be read, and why;
// a FIFO, a device or a folder is refused as not a regular file.
std::string read_needed_file(const std::filesystem::path& path);

// The text of a table as read from `file`, past a UTF-8 byte order mark
// (as spreadsheets write it); throws run_error naming the file when the text
// is UTF-16 or UTF-32 (a byte order mark of either, or zero bytes among the
// first characters), which must be saved as UTF-8 first.
std::string_view table_text(std::string_view text, const std::filesystem::path& file);

// Calls visit(number, line) for each line of `text`, numbered from 1, without
// its line end ("\n" or "\r\n"); a last line without a line end counts.
template <typename Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(++number, line);
  }
}

}  // namespace common
