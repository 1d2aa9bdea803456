#include "sitenet/files.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "common/run_error.h"

namespace sitenet {

void remove_file(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) throw common::run_error("cannot remove '" + path.string() + "': " + error.message());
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
