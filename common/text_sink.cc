#include "text_sink.h"

#include <cerrno>

#include "run_error.h"

text_sink::text_sink(std::string_view path) : path_(path) {
  errno = 0;
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) throw file_error("create", path_);
}

text_sink::~text_sink() {
  if (file_ != nullptr) std::fclose(file_);
}

void text_sink::write_line(std::string_view line) {
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF) {
    throw file_error("write", path_);
  }
}

void text_sink::close() { close_output(file_, path_); }
