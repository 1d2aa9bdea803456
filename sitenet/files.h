// The file operations of a run folder. Files are written whole or not at all
// through common/whole_file.h: under a temporary name beside the final one,
// renamed when complete.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sitenet {

// Removes the file if it is there; throws run_error when it is there and
// cannot be removed.
void remove_file(const std::filesystem::path& path);

// Creates the folder and its parents; throws run_error naming it.
void make_folder(const std::filesystem::path& path);

}  // namespace sitenet
