// Files written whole or not at all: each is made under a temporary name
// beside its final one and renamed into place when complete, so a reader never
// sees half a file and a failed or killed run leaves none under the final name.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace common {

// "<path>.<pid>.tmp": where this process makes `path`. The name is this
// process's own, so two runs that write the same file never share one
// temporary file, and the last whole file wins.
std::filesystem::path temporary_name(const std::filesystem::path& path);

// Whether `name` (a file name without its folder) has the form that
// temporary_name gives: what a killed run may leave behind.
bool is_temporary_name(std::string_view name);

// Removes the temporary files that a killed run left in the folder (not in
// its subfolders), so that the folder's work can be done again from the
// start; throws run_error naming a file or folder it cannot clear.
void remove_stale_temporaries(const std::filesystem::path& dir);

// Renames the complete file `temporary` to `path`, replacing any file there;
// throws run_error naming both.
void move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& path);

// The temporary name of a file that something else (a library, another
// program) makes: removed when the guard ends uncommitted.
class pending_file {
 public:
  explicit pending_file(std::filesystem::path path);
  ~pending_file();
  pending_file(const pending_file&) = delete;
  pending_file& operator=(const pending_file&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& temporary() const { return temporary_; }
  // Moves the complete temporary file into place.
  void commit();

 private:
  std::filesystem::path path_;
  std::filesystem::path temporary_;
  bool committed_ = false;
};

// A file written in pieces that replaces `path` only in commit(); a writer
// destroyed before commit leaves no trace. Failures throw run_error naming
// `path`.
class whole_file_writer {
 public:
  explicit whole_file_writer(std::filesystem::path path);
  ~whole_file_writer();
  whole_file_writer(const whole_file_writer&) = delete;
  whole_file_writer& operator=(const whole_file_writer&) = delete;

  void write(std::string_view text);
  // Flushes and closes with every write checked, then moves the file into place.
  void commit();

 private:
  pending_file pending_;
  std::FILE* file_ = nullptr;
};

// Writes `content` as the whole file `path`; throws run_error naming it.
void write_whole_file(const std::filesystem::path& path, std::string_view content);

}  // namespace common
