// The bootstrap MSD file: one record per sample, read by sitebins.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "common/station.h"

namespace siteboot {

// One record, ending in a line end: station, longitude, latitude, sample
// number, the MSD of each hour of the set in its order and the pooled MSD.
// Every float is the shortest text that reads back as the same float; a
// station code that a bare text would not bring back whole is quoted.
void append_bootstrap_record(std::string& line, const common::station_fields& station, bool code_in_char,
                             std::int64_t sample, std::span<const float> msds);

// A file written whole or not at all: the text goes to a temporary file
// beside `path`, which replaces `path` only in commit(). A writer destroyed
// before commit removes its temporary file, so no half-written file ever
// stands under the final name. Failures throw common::run_error naming `path`.
class whole_file_writer {
 public:
  explicit whole_file_writer(std::string path);
  ~whole_file_writer();
  whole_file_writer(const whole_file_writer&) = delete;
  whole_file_writer& operator=(const whole_file_writer&) = delete;

  void write(std::string_view text);
  void commit();

 private:
  std::string path_;
  std::string temporary_path_;
  std::FILE* file_ = nullptr;
};

}  // namespace siteboot
