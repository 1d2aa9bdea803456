#include "common/status_line.h"

#include <unistd.h>

namespace common {

namespace {

// A carriage return, then the erasure of the rest of the line: a shorter
// text leaves nothing of the longer one before it.
constexpr std::string_view line_start = "\r\033[K";

}  // namespace

bool error_is_terminal() { return isatty(STDERR_FILENO) != 0; }

status_line::status_line(bool shown, std::FILE* stream) : shown_(shown), stream_(stream) {}

void status_line::draw(std::string_view text) {
  if (!shown_) return;
  std::fwrite(line_start.data(), 1, line_start.size(), stream_);
  std::fwrite(text.data(), 1, text.size(), stream_);
  std::fflush(stream_);
}

void status_line::keep() {
  if (!shown_) return;
  std::fputc('\n', stream_);
  std::fflush(stream_);
}

void status_line::clear() {
  if (!shown_) return;
  std::fwrite(line_start.data(), 1, line_start.size(), stream_);
  std::fflush(stream_);
}

void status_line::note(std::string_view text) {
  if (shown_) std::fwrite(line_start.data(), 1, line_start.size(), stream_);
  std::fwrite(text.data(), 1, text.size(), stream_);
  std::fputc('\n', stream_);
  std::fflush(stream_);
}

}  // namespace common
