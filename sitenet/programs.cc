/*
 * Locates the programs that sitenet starts from the place of the running binary, which
 * own_executable reads and from which find_program builds two candidate paths, so neither PATH nor
 * the working directory plays a part.
 */
#include "sitenet/programs.h"

#include <unistd.h>

#include <string>

#include "common/run_error.h"

namespace sitenet {
namespace {

// The error_code overload turns a missing path into false instead of an exception. The file type
// is tested too, because access also grants X_OK on a folder that may be searched.
bool is_executable(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::filesystem::path own_executable() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw common::run_error("cannot find sitenet's own executable: " + error.message());
  return self;
}

std::filesystem::path find_program(std::string_view name) {
  const std::filesystem::path folder = own_executable().parent_path();
  const std::filesystem::path beside = folder / name;
  if (is_executable(beside)) return beside;
  const std::filesystem::path in_build_tree = (folder.parent_path() / name / name).lexically_normal();
  if (is_executable(in_build_tree)) return in_build_tree;
  throw common::run_error("the program " + std::string(name) + " is missing: it is neither beside sitenet (" +
                          beside.string() + ") nor in the build tree (" + in_build_tree.string() + "); install " +
                          std::string(name) + " into the same folder as sitenet, or build it");
}

}  // namespace sitenet
