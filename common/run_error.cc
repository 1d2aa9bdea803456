#include "common/run_error.h"

#include <cerrno>
#include <cstring>

namespace common {

int report_failure(const char* program, const std::exception& failure) {
  std::fprintf(stderr, "%s: %s\n", program, failure.what());
  return 1;
}

void report_warning(const char* program, std::string_view message) {
  std::fprintf(stderr, "%s: warning: %.*s\n", program, static_cast<int>(message.size()), message.data());
}

std::string shown_path(std::string_view path) {
  // Every path the system can open is shown whole, for the user to find the
  // file; a longer one (a table's field gone wrong) is cut short.
  constexpr std::size_t longest_openable = 4096;
  constexpr std::size_t shown = 80;
  if (path.size() <= longest_openable) return std::string(path);
  return std::string(path.substr(0, shown)) + "...";
}

run_error file_error(std::string_view action, std::string_view path) {
  const std::string reason = errno != 0 ? std::strerror(errno) : "input/output error";
  return run_error("cannot " + std::string(action) + " '" + shown_path(path) + "': " + reason);
}

void close_output(std::FILE*& file, std::string_view path) {
  errno = 0;
  const bool write_failed = std::fflush(file) != 0 || std::ferror(file) != 0;
  const int write_errno = errno;
  const bool close_failed = std::fclose(file) != 0;
  file = nullptr;
  if (write_failed || close_failed) {
    if (write_failed) errno = write_errno;
    throw file_error("write", path);
  }
}

}  // namespace common
