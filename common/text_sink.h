// A text output file: created or replaced, written line by line, and closed
// with every write checked, so a full disk never passes for success.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace common {

class text_sink {
 public:
  // Creates or replaces the file (in a memory_files_scope, its entry); throws
  // run_error naming it when it cannot.
  explicit text_sink(std::string_view path);
  ~text_sink();
  text_sink(const text_sink&) = delete;
  text_sink& operator=(const text_sink&) = delete;

  // Writes `line` and a line feed.
  void write_line(std::string_view line);
  // Writes `text` as it stands: whole lines, each with its line feed.
  void write_text(std::string_view text);
  // Flushes and closes; throws run_error naming the file when any write failed.
  void close();

 private:
  std::FILE* file_ = nullptr;
  std::string* memory_ = nullptr;  // the file's content within a memory_files_scope
  std::string path_;
};

}  // namespace common
