#include "sitenet/files.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "common/run_error.h"
#include "common/whole_file.h"

namespace sitenet {

void remove_file(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) throw common::run_error("cannot remove '" + path.string() + "': " + error.message());
}

void remove_stale_temporaries(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> stale;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (common::is_temporary_name(entry.path().filename().string())) stale.push_back(entry.path());
  }
  if (error) throw common::run_error("cannot read the folder '" + dir.string() + "': " + error.message());
  for (const auto& path : stale) remove_file(path);
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

void make_folder(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) throw common::run_error("cannot create the folder '" + path.string() + "': " + error.message());
}

}  // namespace sitenet
