/*
 * Each write follows the same path: write_target resolves the links, status_of classifies what
 * they lead to, and refuse_kind stops the kinds that cannot take a file. Unless the target is a
 * character device, whole_file_writer fills a temporary file that pending_file names and guards,
 * and commit closes it before move_into_place renames it. A guard destroyed without a successful
 * commit removes the temporary. Cleanup works backwards: final_name_of takes a temporary name
 * apart to find the final file it belonged to.
 */
#include "common/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "common/run_error.h"

namespace common {

namespace {

// "<name>" + temporary_mark + "<pid>" + temporary_suffix.
constexpr std::string_view temporary_mark = ".~site-";
constexpr std::string_view temporary_suffix = ".tmp";

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int most_links = 40;

// absent_or_regular is replaced by a rename, character_device is written in place, and unwritable
// is refused. Anything else, such as a directory, is other: refuse_kind lets it pass and the
// rename decides.
enum class target_kind { absent_or_regular, character_device, unwritable, other };

struct target_status {
  target_kind kind;
  const char* name;  // of an unwritable kind
};

// What the target (links already followed) is; a status that cannot be read
// counts as absent, and the write then names the cause.
target_status status_of(const std::filesystem::path& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return {target_kind::absent_or_regular, ""};
  switch (info.st_mode & S_IFMT) {
    case S_IFREG: return {target_kind::absent_or_regular, ""};
    case S_IFCHR: return {target_kind::character_device, ""};
    case S_IFIFO: return {target_kind::unwritable, "a FIFO (named pipe), which a write can wait on forever"};
    case S_IFSOCK: return {target_kind::unwritable, "a socket, which a write can wait on forever"};
    case S_IFBLK: return {target_kind::unwritable, "a block device, which a file must not overwrite"};
    default: return {target_kind::other, ""};
  }
}

void refuse_kind(const target_status& status, const std::filesystem::path& path) {
  if (status.kind != target_kind::unwritable) return;
  throw run_error("cannot write '" + path.string() + "': it is " + status.name + "; name a regular file");
}

// Copies the file `from` into the device `to`, in place.
void copy_into_device(const std::filesystem::path& from, const std::filesystem::path& to) {
  errno = 0;
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) throw file_error("read", from.string());
  errno = 0;
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    throw file_error("open", to.string());
  }
  // A short read ends the loop, at the end of the file or on an error, and ferror tells which:
  // 100000 bytes come as 65536 and then 34464. A short write also ends it, with read_failed still
  // false, so the outcome is left to close_output.
  char buffer[1 << 16];
  bool read_failed = false;
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
    if (got > 0 && std::fwrite(buffer, 1, got, out) != got) break;
    if (got < sizeof buffer) {
      read_failed = std::ferror(in) != 0;
      break;
    }
  }
  std::fclose(in);
  if (read_failed) {
    std::fclose(out);
    throw file_error("read", from.string());
  }
  close_output(out, to.string());
}

}  // namespace

std::filesystem::path write_target(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  for (int links = 0;; ++links) {
    std::error_code error;
    // A target that does not exist is no symlink and is returned as it stands, so a new file needs
    // no case of its own. Forty links are followed; a forty-first throws.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, error))) return target;
    if (links == most_links) throw run_error("cannot write '" + path.string() + "': too many symbolic links");
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) throw run_error("cannot read the link '" + target.string() + "': " + error.message());
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

void refuse_unwritable_kind(const std::filesystem::path& path) { refuse_kind(status_of(write_target(path)), path); }

std::filesystem::path temporary_name(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += std::string(temporary_mark) + std::to_string(::getpid()) + std::string(temporary_suffix);
  return temporary;
}

namespace {

// The final name whose temporary `name` is, or nullopt when `name` is none.
std::optional<std::string_view> final_name_of(std::string_view name) {
  // For out.txt.~site-123.tmp this drops .tmp, finds the mark at 7, checks that 123 is all digits
  // and returns out.txt. Searching from the end keeps a final name whole even if it contains the
  // mark itself. The result is a view into the caller's characters, which must outlive it.
  if (!name.ends_with(temporary_suffix)) return std::nullopt;
  name.remove_suffix(temporary_suffix.size());
  const std::size_t mark = name.rfind(temporary_mark);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view pid = name.substr(mark + temporary_mark.size());
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return name.substr(0, mark);
}

// The paths are collected first and removed after the walk, since a directory iterator may or may
// not notice entries that vanish under it. A folder that cannot be opened gives an empty walk with
// error set.
template <typename Stale>
void remove_temporaries_where(const std::filesystem::path& dir, Stale&& stale_final_name) {
  std::vector<std::filesystem::path> stale;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string file_name = entry.path().filename().string();
    const std::optional<std::string_view> name = final_name_of(file_name);
    if (name && stale_final_name(*name)) stale.push_back(entry.path());
  }
  if (error) throw run_error("cannot read the folder '" + dir.string() + "': " + error.message());
  for (const auto& path : stale) {
    // remove returns false without an error when the file is already gone, for example through
    // another run's cleanup, and that counts as done.
    if (!std::filesystem::remove(path, error) && error) {
      throw run_error("cannot remove '" + path.string() + "': " + error.message());
    }
  }
}

}  // namespace

bool is_temporary_name(std::string_view name) { return final_name_of(name).has_value(); }

void remove_stale_temporaries(const std::filesystem::path& dir) {
  remove_temporaries_where(dir, [](std::string_view) { return true; });
}

void remove_stale_temporaries(const std::filesystem::path& dir, std::span<const std::string_view> names) {
  remove_temporaries_where(dir, [&](std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  });
}

void move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& path) {
  const std::filesystem::path target = write_target(path);
  const target_status status = status_of(target);
  refuse_kind(status, path);
  if (status.kind == target_kind::character_device) {
    copy_into_device(temporary, target);
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return;
  }
  // A target that does not exist fails this stat, and the new file keeps the permissions it was
  // made with. The mask 07777 drops the file type bits. chmod comes before the rename so that the
  // final name never shows the new content with other permissions.
  struct stat existing {};
  if (status.kind == target_kind::absent_or_regular && ::stat(target.c_str(), &existing) == 0) {
    // The replacement keeps the permissions the user gave the file.
    errno = 0;
    if (::chmod(temporary.c_str(), existing.st_mode & 07777) != 0) throw file_error("set the permissions of", temporary.string());
  }
  errno = 0;
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    throw file_error("rename", temporary.string() + "' to '" + target.string());
  }
}

pending_file::pending_file(std::filesystem::path path) : path_(std::move(path)) {
  const std::filesystem::path target = write_target(path_);
  const target_status status = status_of(target);
  refuse_kind(status, path_);
  // Beside the target, so that the rename stays within its file system; for
  // a device, whose folder (/dev) takes no files, in the temporary folder.
  const bool device = status.kind == target_kind::character_device;
  // Only the name is made here; creating the file is up to the user of the guard. For /dev/null
  // the name starts with null, in the temporary folder.
  temporary_ = temporary_name(device ? std::filesystem::temp_directory_path() / target.filename() : target);
}

pending_file::~pending_file() {
  if (committed_) return;
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
}

void pending_file::commit() {
  // committed_ is set only once the move has returned, so a move that throws leaves the temporary
  // to the destructor.
  move_into_place(temporary_, path_);
  committed_ = true;
}

whole_file_writer::whole_file_writer(std::filesystem::path path) : path_(std::move(path)) {
  const std::filesystem::path target = write_target(path_);
  const target_status status = status_of(target);
  refuse_kind(status, path_);
  if (status.kind == target_kind::character_device) {
    // Written in place: no temporary file is made, and none is removed.
    errno = 0;
    file_ = std::fopen(target.c_str(), "wb");
    if (file_ == nullptr) throw file_error("open", path_.string());
    return;
  }
  pending_.emplace(path_);
  errno = 0;
  file_ = std::fopen(pending_->temporary().c_str(), "wb");
  if (file_ == nullptr) throw file_error("create", path_.string());
}

whole_file_writer::~whole_file_writer() {
  // This body runs before the members are destroyed, so the stream is closed by the time pending_
  // removes the file.
  if (file_ != nullptr) std::fclose(file_);
}

void whole_file_writer::write(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    throw file_error("write", path_.string());
  }
}

void whole_file_writer::commit() {
  // Closing flushes the buffered bytes, so it must come before the rename, which could otherwise
  // publish an incomplete file.
  close_output(file_, path_.string());
  if (pending_) pending_->commit();
}

void write_whole_file(const std::filesystem::path& path, std::string_view content) {
  whole_file_writer file(path);
  file.write(content);
  file.commit();
}

}  // namespace common
