#include "common/grads_file.h"

#include <cerrno>

#include "common/run_error.h"

namespace common {

grads_file::grads_file(std::string_view path) : path_(path) {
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
  errno = 0;
  const auto offset = static_cast<long>((first_record - 1) * static_cast<std::int64_t>(sizeof(float)));
  if (first_record < 1 || std::fseek(file_, offset, SEEK_SET) != 0 ||
      (!values.empty() && std::fwrite(values.data(), sizeof(float), values.size(), file_) != values.size())) {
    throw file_error("write", path_);
  }
}

void grads_file::close() { close_output(file_, path_); }

}  // namespace common
