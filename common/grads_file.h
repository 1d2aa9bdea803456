// GrADS data files: 4-byte records numbered from 1, each one native 32-bit
// float, no header. An existing file is written over in place and never
// shortened: bytes past the last record written keep their old contents.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace common {

class grads_file {
 public:
  // Opens the file for writing by record number, creating it when absent;
  // throws run_error naming it when it cannot.
  explicit grads_file(std::string_view path);
  ~grads_file();
  grads_file(const grads_file&) = delete;
  grads_file& operator=(const grads_file&) = delete;

  // Writes values[0] into record `first_record`, values[1] into the next, ...
  void write_records(std::int64_t first_record, std::span<const float> values);
  void write_record(std::int64_t record, float value) { write_records(record, {&value, 1}); }
  // Flushes and closes; throws run_error naming the file when any write failed.
  void close();

 private:
  std::FILE* file_ = nullptr;
  std::string* memory_ = nullptr;  // the file's content within a memory_files_scope
  std::string path_;
};

}  // namespace common
