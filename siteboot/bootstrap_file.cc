#include "siteboot/bootstrap_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <unistd.h>

#include "common/run_error.h"

namespace siteboot {

namespace {

void append_float(std::string& line, float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  line.append(text, result.ptr);
}

// Characters that a bare text item keeps as they are.
bool is_plain_code_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-' || c == '+';
}

void append_code(std::string& line, const common::fixed_text<3>& code) {
  const std::string_view text = code.trimmed();
  bool plain = !text.empty();
  for (const char c : text) plain = plain && is_plain_code_char(c);
  if (plain) {
    line.append(text);
    return;
  }
  line.push_back('\'');
  for (const char c : text) {
    if (c == '\'') line.push_back('\'');
    line.push_back(c);
  }
  line.push_back('\'');
}

}  // namespace

void append_bootstrap_record(std::string& line, const common::station_fields& station, bool code_in_char,
                             std::int64_t sample, std::span<const float> msds) {
  if (code_in_char) {
    append_code(line, station.code);
  } else {
    line.append(std::to_string(station.number));
  }
  line.push_back(' ');
  append_float(line, station.lon);
  line.push_back(' ');
  append_float(line, station.lat);
  line.push_back(' ');
  line.append(std::to_string(sample));
  for (const float msd : msds) {
    line.push_back(' ');
    append_float(line, msd);
  }
  line.push_back('\n');
}

whole_file_writer::whole_file_writer(std::string path)
    : path_(std::move(path)), temporary_path_(path_ + ".partial-" + std::to_string(::getpid())) {
  errno = 0;
  file_ = std::fopen(temporary_path_.c_str(), "wb");
  if (file_ == nullptr) throw common::file_error("create", path_);
}

whole_file_writer::~whole_file_writer() {
  if (file_ != nullptr) std::fclose(file_);
  if (!temporary_path_.empty()) std::remove(temporary_path_.c_str());
}

void whole_file_writer::write(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) throw common::file_error("write", path_);
}

void whole_file_writer::commit() {
  common::close_output(file_, path_);
  errno = 0;
  if (std::rename(temporary_path_.c_str(), path_.c_str()) != 0) throw common::file_error("write", path_);
  temporary_path_.clear();
}

}  // namespace siteboot
