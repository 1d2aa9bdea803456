/*
 * Splits text into fields, makes words fit for shells and messages, refuses wide encodings and
 * reads whole files. Both file readers go through read_into, which reports how far it got.
 * read_whole_file turns any outcome but success into nullopt, while read_needed_file throws a
 * different error for each.
 */
#include "common/text_fields.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "common/run_error.h"

namespace common {

std::vector<std::string> split_fields(std::string_view text, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // A field is added only when a separator ends it, so the text after the last one is left for the
  // line below the loop: "a,b," gives "a" and "b" here and "" there.
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    fields.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  fields.emplace_back(text.substr(start));
  return fields;
}

std::vector<std::string> split_list(std::string_view text, char separator) {
  std::vector<std::string> items;
  // The loop keeps the returned vector alive to its end, so its strings can be moved out.
  for (std::string& item : split_fields(text, separator)) {
    if (!item.empty()) items.push_back(std::move(item));
  }
  return items;
}

std::string shell_quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Closes the quoted part, adds an escaped apostrophe and opens a new part: it's becomes
      // 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string shown_text(std::string_view text) {
  constexpr std::size_t shown = 80;
  std::string part(text.substr(0, shown));
  for (char& c : part) {
    // Without the cast, bytes of UTF-8 letters would be negative where char is signed and would be
    // replaced as well.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  if (text.size() > shown) part += "...";
  return part;
}

std::string_view table_text(std::string_view text, const std::filesystem::path& file) {
  const auto starts = [&](std::string_view mark) { return text.substr(0, mark.size()) == mark; };
  const char* wide = nullptr;
  // Tested before UTF-16, whose little-endian mark FF FE also begins the UTF-32 one. The length 4
  // is given because a literal's zero bytes would otherwise end the mark early.
  if (starts(std::string_view("\xFF\xFE\0\0", 4)) || starts(std::string_view("\0\0\xFE\xFF", 4))) {
    wide = "UTF-32";
  } else if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    wide = "UTF-16";
  } else if (text.substr(0, 64).find('\0') != std::string_view::npos) {
    // Text of ASCII letters in UTF-16 without a mark has a zero byte beside each.
    wide = "UTF-16 or binary";
  }
  if (wide != nullptr) {
    throw run_error("'" + shown_text(file.string()) + "' is " + wide + " text, not UTF-8: save it as UTF-8 (or ASCII)");
  }
  // The result is a view into the caller's text, which must outlive it.
  if (starts("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

namespace {

enum class reading { done, cannot_open, cannot_read, not_regular };

// Opened without blocking and checked before a byte is read: a FIFO would
// wait for a writer for ever, a device never ends.
reading read_into(const std::filesystem::path& path, std::string& content) {
  errno = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return reading::cannot_open;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    // close may set errno itself, so the value from fstat is put back after it.
    const int failure = errno;
    ::close(fd);
    errno = failure;
    return reading::cannot_read;
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return reading::not_regular;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      // A signal came before any byte was read; nothing is lost by reading again.
      if (errno == EINTR) continue;
      const int failure = errno;
      ::close(fd);
      errno = failure;
      return reading::cannot_read;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // Reached only after the end of the file, so a failed read leaves `content` as it was.
  content = std::move(text);
  return reading::done;
}

}  // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::string content;
  if (read_into(path, content) != reading::done) return std::nullopt;
  return content;
}

std::string read_needed_file(const std::filesystem::path& path) {
  std::string content;
  switch (read_into(path, content)) {
    case reading::done: return content;
    case reading::cannot_open: throw file_error("open", path.string());
    case reading::cannot_read: throw file_error("read", path.string());
    // Opening and fstat both succeeded here, so errno holds no reason and the message gives its
    // own.
    case reading::not_regular:
      throw run_error("cannot read '" + shown_path(path.string()) +
                      "': it is not a regular file (a FIFO, a device or a folder)");
  }
  return content;
}

}  // namespace common
