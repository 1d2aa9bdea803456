#include "common/grads_file.h"

#include <cerrno>
#include <cstring>

#include "common/memory_files.h"
#include "common/run_error.h"

namespace common {

grads_file::grads_file(std::string_view path) : path_(path) {
  if (memory_files* files = active_memory_files()) {
    memory_ = &(*files)[path_];  // an existing entry keeps its content, as a file does
    return;
  }
  errno = 0;
  // "r+b" keeps what an existing file holds beyond the records written now;
  // only a file that does not exist yet is created.
  file_ = std::fopen(path_.c_str(), "r+b");
  if (file_ == nullptr && errno == ENOENT) {
    errno = 0;
    file_ = std::fopen(path_.c_str(), "wb");
  }
  if (file_ == nullptr) throw file_error("create", path_);
}

grads_file::~grads_file() {
  if (file_ != nullptr) std::fclose(file_);
}

void grads_file::write_records(std::int64_t first_record, std::span<const float> values) {
  if (memory_ != nullptr) {
    if (first_record < 1) {
      errno = 0;
      throw file_error("write", path_);
    }
    const auto offset = static_cast<std::size_t>(first_record - 1) * sizeof(float);
    const std::size_t end = offset + values.size_bytes();
    // A gap before the records reads as zero bytes, as in a sparse file.
    if (memory_->size() < end) memory_->resize(end, '\0');
    if (!values.empty()) std::memcpy(memory_->data() + offset, values.data(), values.size_bytes());
    return;
  }
  errno = 0;
  const auto offset = static_cast<long>((first_record - 1) * static_cast<std::int64_t>(sizeof(float)));
  if (first_record < 1 || std::fseek(file_, offset, SEEK_SET) != 0 ||
      (!values.empty() && std::fwrite(values.data(), sizeof(float), values.size(), file_) != values.size())) {
    throw file_error("write", path_);
  }
}

void grads_file::close() {
  if (memory_ != nullptr) {
    memory_ = nullptr;
    return;
  }
  close_output(file_, path_);
}

}  // namespace common
