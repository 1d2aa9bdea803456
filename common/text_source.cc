#include "common/text_source.h"

#include <cerrno>
#include <cstring>

#include "common/memory_files.h"
#include "common/run_error.h"

namespace common {

namespace {

constexpr std::size_t buffer_size = std::size_t{1} << 20;

std::string_view without_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

text_source::text_source(std::string_view path, std::string_view what) : path_(path), what_(what) {
  if (memory_files* files = active_memory_files()) {
    const auto found = files->find(path);
    if (found == files->end()) {
      errno = ENOENT;
      throw file_error("open " + what_, path_);
    }
    load_text(found->second);
    return;
  }
  errno = 0;
  file_ = std::fopen(path_.c_str(), "rb");
  if (file_ == nullptr) throw file_error("open " + what_, path_);
  capacity_ = buffer_size;
  // Not cleared: only what is read into it is looked at, and a small file
  // then touches only as many pages as it fills. One byte more, for the byte
  // that ends the last line.
  buffer_ = std::make_unique_for_overwrite<char[]>(capacity_ + 1);
}

text_source text_source::from_text(std::string_view text) {
  text_source source;
  source.load_text(text);
  return source;
}

void text_source::load_text(std::string_view text) {
  capacity_ = text.size() + 1;
  buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
  if (!text.empty()) std::memcpy(buffer_.get(), text.data(), text.size());
  end_ = text.size();
  at_eof_ = true;
}

text_source::~text_source() {
  if (file_ != nullptr) std::fclose(file_);
}

text_source::text_source(text_source&& other) noexcept
    : file_(other.file_),
      path_(std::move(other.path_)),
      what_(std::move(other.what_)),
      buffer_(std::move(other.buffer_)),
      capacity_(other.capacity_),
      begin_(other.begin_),
      end_(other.end_),
      at_eof_(other.at_eof_),
      reread_(other.reread_),
      line_number_(other.line_number_),
      last_data_(other.last_data_),
      last_size_(other.last_size_),
      long_line_(std::move(other.long_line_)),
      scratch_(std::move(other.scratch_)) {
  other.file_ = nullptr;
}

bool text_source::refill() {
  if (file_ == nullptr || at_eof_) {
    at_eof_ = true;
    return false;
  }
  errno = 0;
  const std::size_t got = std::fread(buffer_.get() + end_, 1, capacity_ - end_, file_);
  if (got == 0) {
    // A read error (a directory, a failing disk) must not pass for the end of the data.
    if (std::ferror(file_)) throw file_error("read " + what_, path_);
    at_eof_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool text_source::next_line_beyond_buffer(std::string_view& line) {
  if (reread_) {
    reread_ = false;
    line = {last_data_, last_size_};
    return true;
  }
  if (!read_line(line)) return false;
  last_data_ = line.data();
  last_size_ = line.size();
  line_number_ += 1;
  return true;
}

bool text_source::read_line(std::string_view& line) {
  bool gathering = false;  // the line began in an earlier, full buffer
  long_line_.clear();
  for (;;) {
    char* start = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    if (const void* found = std::memchr(start, '\n', available)) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
      begin_ += length + 1;
      if (gathering) {
        long_line_.append(start, length);
        line = without_carriage_return(long_line_);
      } else {
        line = without_carriage_return({start, length});
      }
      return true;
    }
    if (at_eof_) {
      // The last line may lack its line end: it gets one after it.
      if (available == 0 && !gathering) return false;
      buffer_[end_] = '\0';
      begin_ = end_;
      if (gathering) {
        long_line_.append(start, available);
        line = without_carriage_return(long_line_);
      } else {
        line = without_carriage_return({start, available});
      }
      return true;
    }
    if (begin_ == 0 && end_ == capacity_) {
      long_line_.append(start, available);
      gathering = true;
      end_ = 0;
    } else if (begin_ > 0) {
      std::memmove(buffer_.get(), start, available);
      end_ = available;
      begin_ = 0;
    }
    refill();
  }
}

}  // namespace common
