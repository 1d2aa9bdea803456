/*
 * Removes files and creates folders with the error_code forms of std::filesystem, so that a
 * failure reaches the caller as a run_error naming the path.
 */
#include "sitenet/files.h"

#include <system_error>

#include "common/run_error.h"

namespace sitenet {

void remove_file(const std::filesystem::path& path) {
  std::error_code error;
  // A missing file sets no error here, so removing it twice is no failure.
  std::filesystem::remove(path, error);
  if (error) throw common::run_error("cannot remove '" + path.string() + "': " + error.message());
}

void make_folder(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) throw common::run_error("cannot create the folder '" + path.string() + "': " + error.message());
}

}  // namespace sitenet
