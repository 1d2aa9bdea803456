// Small text helpers that tables, plans and command lines share: fields
// split at a separator, lists of items, a word quoted for a POSIX shell, and
// a whole file read at once.
#pragma once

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

// The whole content of a file, or nullopt when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace common
