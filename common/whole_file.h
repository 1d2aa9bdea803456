// Files written whole or not at all: each is made under a temporary name
// beside its final one and renamed into place when complete, so a reader never
// sees half a file and a failed or killed run leaves none under the final name.
//
// What a path names is kept: a symbolic link is followed and its target
// replaced (keeping the link); a regular file replaced keeps its permissions;
// a character device (/dev/null, a terminal) is written in place, since
// renaming over it would replace the device; a FIFO, a socket or a block
// device is refused, naming it, before anything is written.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace common {

// "<path>.~site-<pid>.tmp": where this process makes `path`. The name is
// this process's own, so two runs that write the same file never share one
// temporary file, and the last whole file wins. The ".~site-" part is a form
// reserved to these programs, which no user file is expected to have: a
// cleanup that keeps to it never removes a user's "notes.2024.tmp".
std::filesystem::path temporary_name(const std::filesystem::path& path);

// Whether `name` (a file name without its folder) has the form that
// temporary_name gives: "<name>.~site-<digits>.tmp", what a killed run may
// leave behind.
bool is_temporary_name(std::string_view name);

// Removes the temporary files that a killed run left in the folder (not in
// its subfolders), so that the folder's work can be done again from the
// start; throws run_error naming a file or folder it cannot clear. Only for a
// folder that the program made for its own files.
void remove_stale_temporaries(const std::filesystem::path& dir);

// The same for a folder that is not the program's alone (one that a user
// named): removes only the temporary files of the final names `names`.
void remove_stale_temporaries(const std::filesystem::path& dir, std::span<const std::string_view> names);

// Where a write to `path` lands: `path` itself, or the target of the
// symbolic link it is, followed through every further link (relative links
// from their own folder). Throws run_error naming `path` for a loop of links.
std::filesystem::path write_target(const std::filesystem::path& path);

// Throws run_error naming `path` when it is a FIFO, a socket or a block
// device (after following links): none of them takes a whole file.
void refuse_unwritable_kind(const std::filesystem::path& path);

// Puts the complete file `temporary` where `path` points: renames it over
// the target, which keeps its permissions when it is a regular file, or
// copies it into a character device and removes it. Throws run_error naming
// both, or `path` for a kind that refuse_unwritable_kind refuses.
void move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& path);

// The temporary name of a file that something else (a library, another
// program) makes, beside the target of `path` (for a character device, in
// the system's temporary folder): removed when the guard ends uncommitted. A `path` of a kind that refuse_unwritable_kind refuses is
// refused at once.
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
// destroyed before commit leaves no trace. Into a character device it writes
// in place, and commit() checks that every byte went. Failures throw
// run_error naming `path`.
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
  std::filesystem::path path_;
  std::optional<pending_file> pending_;  // none when written in place, into a character device
  std::FILE* file_ = nullptr;
};

// Writes `content` as the whole file `path`; throws run_error naming it.
void write_whole_file(const std::filesystem::path& path, std::string_view content);

}  // namespace common
