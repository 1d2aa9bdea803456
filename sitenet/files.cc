#include "sitenet/files.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/run_error.h"

namespace sitenet {

std::filesystem::path temporary_name(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  return temporary;
}

void write_whole_file(const std::filesystem::path& path, std::string_view content) {
  const std::filesystem::path temporary = temporary_name(path);
  errno = 0;
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) throw common::file_error("create", temporary.string());
  if (!content.empty() && std::fwrite(content.data(), 1, content.size(), file) != content.size()) {
    const int write_errno = errno;
    std::fclose(file);
    errno = write_errno;
    throw common::file_error("write", temporary.string());
  }
  common::close_output(file, temporary.string());
  rename_file(temporary, path);
}

void rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  errno = 0;
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    throw common::file_error("rename", from.string() + "' to '" + to.string());
  }
}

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
