#include "common/whole_file.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "common/run_error.h"

namespace common {

namespace {

constexpr std::string_view temporary_suffix = ".tmp";

}  // namespace

std::filesystem::path temporary_name(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += "." + std::to_string(::getpid()) + std::string(temporary_suffix);
  return temporary;
}

bool is_temporary_name(std::string_view name) {
  if (!name.ends_with(temporary_suffix)) return false;
  name.remove_suffix(temporary_suffix.size());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
  return name.find_first_not_of("0123456789", dot + 1) == std::string_view::npos;
}

void remove_stale_temporaries(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> stale;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (is_temporary_name(entry.path().filename().string())) stale.push_back(entry.path());
  }
  if (error) throw run_error("cannot read the folder '" + dir.string() + "': " + error.message());
  for (const auto& path : stale) {
    if (!std::filesystem::remove(path, error) && error) {
      throw run_error("cannot remove '" + path.string() + "': " + error.message());
    }
  }
}

void move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& path) {
  errno = 0;
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    throw file_error("rename", temporary.string() + "' to '" + path.string());
  }
}

pending_file::pending_file(std::filesystem::path path)
    : path_(std::move(path)), temporary_(temporary_name(path_)) {}

pending_file::~pending_file() {
  if (committed_) return;
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
}

void pending_file::commit() {
  move_into_place(temporary_, path_);
  committed_ = true;
}

whole_file_writer::whole_file_writer(std::filesystem::path path) : pending_(std::move(path)) {
  errno = 0;
  file_ = std::fopen(pending_.temporary().c_str(), "wb");
  if (file_ == nullptr) throw file_error("create", pending_.path().string());
}

whole_file_writer::~whole_file_writer() {
  if (file_ != nullptr) std::fclose(file_);
}

void whole_file_writer::write(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    throw file_error("write", pending_.path().string());
  }
}

void whole_file_writer::commit() {
  close_output(file_, pending_.path().string());
  pending_.commit();
}

void write_whole_file(const std::filesystem::path& path, std::string_view content) {
  whole_file_writer file(path);
  file.write(content);
  file.commit();
}

}  // namespace common
