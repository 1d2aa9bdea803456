// Line-by-line reading of a text input file through one large buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace common {

class text_source {
 public:
  // Opens the file; throws run_error naming it ("cannot open <what> '<path>'")
  // when it does not exist or cannot be opened, and ("cannot read <what> '<path>'")
  // when reading fails later. `what` names the key or role.
  text_source(std::string_view path, std::string_view what);
  // Reads from memory instead of a file (tests, fuzzing). Within a
  // memory_files_scope the constructor above reads the scope's files.
  static text_source from_text(std::string_view text);
  ~text_source();
  text_source(text_source&&) noexcept;
  text_source(const text_source&) = delete;
  text_source& operator=(const text_source&) = delete;

  // The next line without its line end (LF, or CR LF); false at the end of
  // the file. The view stays valid until the next call. The byte just after
  // the line can be read and is '\n', '\r' or '\0', so that a reader may
  // scan a line without testing for its end at every byte.
  bool next_line(std::string_view& line) {
    // Inline for the common case, a whole line waiting in the buffer: most
    // lines of a time series are shorter than a call.
    if (!reread_) {
      char* const start = buffer_.get() + begin_;
      if (const void* found = std::memchr(start, '\n', end_ - begin_)) {
        std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
        begin_ += length + 1;
        if (length > 0 && start[length - 1] == '\r') --length;
        // Kept as two words: copying a view whole just after writing it in
        // two halves stalls the processor on every line.
        last_data_ = start;
        last_size_ = length;
        line_number_ += 1;
        line = {start, length};
        return true;
      }
    }
    return next_line_beyond_buffer(line);
  }

  // Makes the next call of next_line return the line it returned last once
  // more, for a reader that looked at a line and hands it to another.
  void reread_line() { reread_ = true; }

  // The number of the line that next_line returned last, counted from 1.
  std::int64_t line_number() const { return line_number_; }

  // Scratch text for the record reader (quoted texts), kept with the source
  // so that its capacity lasts from record to record and no reader state is shared.
  std::string& scratch() { return scratch_; }

 private:
  text_source() = default;
  bool next_line_beyond_buffer(std::string_view& line);
  void load_text(std::string_view text);
  bool refill();
  bool read_line(std::string_view& line);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string what_;  // the key or role that names the file, for diagnostics
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_eof_ = false;
  bool reread_ = false;
  std::int64_t line_number_ = 0;
  const char* last_data_ = nullptr;  // the line returned last, for reread_line
  std::size_t last_size_ = 0;
  std::string long_line_;  // a line longer than the buffer is gathered here
  std::string scratch_;
};

}  // namespace common
