// The files of one run of siteprep, put in place together: each is written
// whole under a temporary name beside its target first, and only when every
// one of them is ready are they renamed into place, so that a run that is
// refused or fails on its way changes no file. A file whose target already
// holds exactly its bytes is left alone, its modification time kept, so that
// sitenet (which judges a station's inputs by size and modification time)
// redoes only the stations whose files changed.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "common/whole_file.h"

namespace siteprep {

// Throws run_error naming `path` when it cannot take a whole file: a folder
// on its way exists but is no folder (a file standing where a station's
// folder should be), or the target is a folder, a FIFO, a socket or a block
// device. Reads and changes nothing.
void check_writable(const std::filesystem::path& path);

// Whether `path` is a regular file (links followed) holding exactly `text`.
bool holds_text(const std::filesystem::path& path, std::string_view text);

class staged_files {
 public:
  staged_files() = default;
  // Removes every temporary file not moved into place, then the folders
  // that add made and that are empty.
  ~staged_files();
  staged_files(const staged_files&) = delete;
  staged_files& operator=(const staged_files&) = delete;

  // Checks `path` (check_writable) and, unless it already holds `text`,
  // writes `text` under its temporary name, making the folders it needs.
  // Throws run_error naming the file, also for a path added before.
  void add(const std::filesystem::path& path, std::string_view text);

  // Whether commit replaces a file that is there now (rather than only
  // adding new ones or none).
  bool replaces_any() const { return replaces_any_; }
  // Whether commit changes anything at all.
  bool changes_any() const { return !pending_.empty(); }

  // Renames the files into place in the order they were added. A rename
  // that fails throws run_error; the files before it are in place, those
  // after it are not and their temporaries go.
  void commit();

 private:
  std::vector<std::unique_ptr<common::pending_file>> pending_;
  bool replaces_any_ = false;
  std::vector<std::filesystem::path> made_folders_;  // in the order made
  std::set<std::filesystem::path> added_;
};

}  // namespace siteprep
