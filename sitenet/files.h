// Files written whole or not at all: under a temporary name beside the final
// one, renamed when complete, so that a killed run leaves no half-written file
// under a final name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sitenet {

// path with ".tmp" appended: where a file is made before it is renamed.
std::filesystem::path temporary_name(const std::filesystem::path& path);

// Writes `content` to the temporary name and renames it to `path`; throws
// run_error naming the file when it cannot.
void write_whole_file(const std::filesystem::path& path, std::string_view content);

// Renames `from` to `to`, replacing `to`; throws run_error naming both.
void rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the file if it is there; throws run_error when it is there and
// cannot be removed.
void remove_file(const std::filesystem::path& path);

// The whole content of a file, or nullopt when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Creates the folder and its parents; throws run_error naming it.
void make_folder(const std::filesystem::path& path);

}  // namespace sitenet
