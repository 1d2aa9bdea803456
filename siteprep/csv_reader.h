// Records of a delimited text table as spreadsheets, pandas and R write them:
// a field may be quoted ("..." with "" for a quote inside, and then may hold
// the delimiter and line ends); lines end in LF or CRLF; a UTF-8 byte order
// mark at the start is passed over.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace siteprep {

class csv_reader {
 public:
  // Reads `text`, which must outlive the reader and the fields it returns.
  csv_reader(std::string_view text, char delimiter);

  // The fields of the next record, blank lines passed over; false at the end.
  // The fields stay valid until the next call. Throws run_error (naming
  // `name` and the line) for a quoted field that is not closed.
  bool next(std::vector<std::string_view>& fields, std::string_view name);

  // The line on which the record last returned starts, counting from 1.
  std::size_t line() const { return record_line_; }
  // How far the reader has come, in bytes, for progress.
  std::size_t position() const { return pos_; }

 private:
  std::string_view quoted_field(std::string_view name);

  std::string_view text_;
  char delimiter_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t record_line_ = 0;
  std::deque<std::string> unquoted_;  // quoted fields with "" inside, made plain
};

// `text` without blanks and tabs at either end.
std::string_view trim(std::string_view text);

}  // namespace siteprep
