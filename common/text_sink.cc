/*
 * Writes text either to a stdio file or to a string among the active memory files; the constructor
 * chooses once and memory_ tells the other methods which. Callers should end with close, since the
 * destructor drops any error.
 */
#include "common/text_sink.h"

#include <cerrno>

#include "common/memory_files.h"
#include "common/run_error.h"

namespace common {

text_sink::text_sink(std::string_view path) : path_(path) {
  if (memory_files* files = active_memory_files()) {
    // The pointer is used until close, so the entry must stay in place that long.
    memory_ = &(*files)[path_];
    memory_->clear();
    return;
  }
  errno = 0;
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) throw file_error("create", path_);
  // Tables of a few hundred thousand lines go out in large writes.
  std::setvbuf(file_, nullptr, _IOFBF, std::size_t{1} << 20);
}

text_sink::~text_sink() {
  if (file_ != nullptr) std::fclose(file_);
}

void text_sink::write_line(std::string_view line) {
  if (memory_ != nullptr) {
    memory_->append(line);
    memory_->push_back('\n');
    return;
  }
  errno = 0;
  // Output is buffered, so a failure may show only some lines later or at close.
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF) {
    throw file_error("write", path_);
  }
}

void text_sink::write_text(std::string_view text) {
  if (memory_ != nullptr) {
    memory_->append(text);
    return;
  }
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) throw file_error("write", path_);
}

void text_sink::close() {
  if (memory_ != nullptr) {
    memory_ = nullptr;
    return;
  }
  close_output(file_, path_);
}

}  // namespace common
