// The records that the programs keep beside their outputs (sitenet's plan,
// done and failed records and Slurm job list, siteboot's facts): lines of
// tab-separated fields, the first field naming what the line holds, and
// maybe a header line that says what the file is. The programs write them
// and read them back; people may look at them, nobody edits them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/number_text.h"
#include "common/run_error.h"
#include "common/text_fields.h"

namespace common {

// One line of a keyed record as read.
struct keyed_line {
  std::size_t number = 0;           // line of the file, from 1 (the header included)
  std::string text;                 // the whole line, without its '\n'
  std::vector<std::string> fields;  // at least one, maybe empty

  const std::string& key() const { return fields.front(); }
  // The line after its first `count` fields and their tabs: a last field
  // that may itself hold tabs (a command line, a message).
  std::string after_fields(std::size_t count) const;
};

struct keyed_record {
  std::optional<std::string> header;  // the first line, when the record has one
  std::vector<keyed_line> lines;
};

// "field\tfield\t...\n": one line of a record, fields as they are: a '\n'
// in one ends the line for a reader, and a tab in any but the last one
// splits it (a last field with tabs is read back with after_fields).
std::string keyed_line_text(std::initializer_list<std::string_view> fields);
std::string keyed_line_text(const std::vector<std::string>& fields);

// Splits a record's text into lines, as written: a last line without '\n'
// counts, nothing follows a last '\n'. With `with_header` the first line is
// the header (none in an empty text) and the lines are numbered from 2.
keyed_record read_keyed_record(std::string_view text, bool with_header);

// The number that the whole of `text` is, as std::from_chars reads it
// (no blanks, no '+', no exponent for integers); throws run_error
// "<where>: '<text>' is no number" otherwise.
template <class Number>
Number number_of(const std::string& text, const std::string& where) {
  const std::optional<Number> value = parse_whole<Number>(text);
  if (!value) throw run_error(where + ": '" + shown_text(text) + "' is no number");
  return *value;
}

}  // namespace common
