#include "siteprep/staged_files.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "common/run_error.h"
#include "common/text_fields.h"

namespace siteprep {

void check_writable(const std::filesystem::path& path) {
  // The nearest folder on the way that is there must be a folder; those
  // above it then are too. A name below a file reads as missing.
  for (std::filesystem::path folder = path.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (status.type() == std::filesystem::file_type::not_found) {
      if (folder == folder.parent_path()) break;
      continue;
    }
    if (status.type() == std::filesystem::file_type::directory) break;
    throw common::run_error("cannot write '" + path.string() + "': '" + folder.string() +
                            "' is not a folder" + (error ? " (" + error.message() + ")" : std::string()));
  }
  common::refuse_unwritable_kind(path);
  std::error_code error;
  if (std::filesystem::is_directory(common::write_target(path), error)) {
    throw common::run_error("cannot write '" + path.string() + "': it is a folder; name a regular file");
  }
}

bool holds_text(const std::filesystem::path& path, std::string_view text) {
  const std::optional<std::string> existing = common::read_whole_file(path);
  return existing && *existing == text;
}

staged_files::~staged_files() {
  // The temporaries not moved go first; a folder then empty was made for
  // nothing that stays (a folder holding a file in place is kept).
  pending_.clear();
  for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder) {
    std::error_code ignored;
    std::filesystem::remove(*folder, ignored);
  }
}

void staged_files::add(const std::filesystem::path& path, std::string_view text) {
  // A second file for one target would share its temporary name.
  if (!added_.insert(path.lexically_normal()).second) {
    throw common::run_error("cannot write '" + path.string() + "' twice in one run");
  }
  check_writable(path);
  if (holds_text(path, text)) return;

  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path folder = path.parent_path(); !folder.empty() && !std::filesystem::exists(folder);
       folder = folder.parent_path()) {
    missing.push_back(folder);
    if (folder == folder.parent_path()) break;
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    std::error_code error;
    std::filesystem::create_directory(*folder, error);
    if (error) throw common::run_error("cannot create the folder '" + folder->string() + "': " + error.message());
    made_folders_.push_back(*folder);
  }

  std::error_code error;
  const bool replaces = std::filesystem::exists(common::write_target(path), error);
  auto pending = std::make_unique<common::pending_file>(path);
  errno = 0;
  std::FILE* file = std::fopen(pending->temporary().c_str(), "wb");
  if (file == nullptr) throw common::file_error("create", path.string());
  // Owned by the list from here, so that a failed write leaves no temporary.
  pending_.push_back(std::move(pending));
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
    std::fclose(file);
    throw common::file_error("write", path.string());
  }
  common::close_output(file, path.string());
  replaces_any_ = replaces_any_ || replaces;
}

void staged_files::commit() {
  for (const std::unique_ptr<common::pending_file>& pending : pending_) pending->commit();
}

}  // namespace siteprep
