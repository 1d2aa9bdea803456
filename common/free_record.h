// Free-format records: values separated by blanks, commas or line ends, taken
// in a fixed order into a list of typed items.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <type_traits>

#include "common/plain_record.h"
#include "common/text_source.h"
#include "common/values.h"

namespace common {

enum class record_outcome { ok, bad, end };

// Reads one record, starting at the beginning of the next line, into `items`.
// ok: every item was filled (or a slash ended the record early); the rest of
// the last line used is dropped. bad: a value is not of its item's kind; the
// items before it hold their new values and the rest of its line is dropped.
// end: the file ended before the items were filled.
// Supports r*v repeats, empty fields between commas (item unchanged), quoted
// and bare texts, and records spread over several lines.
record_outcome read_free_record(text_source& source, std::span<const value_ref> items);

// The same reader without the fast path for plain one-line records, for
// comparing the two.
record_outcome read_free_record_general(text_source& source, std::span<const value_ref> items);

// The general reader for records whose lines must not end in a comma while
// items remain: a CSV writer leaves a missing last value as an empty field,
// and the record must not take its value from the next line. Such a line
// makes the record bad (its items before the comma hold their new values)
// and sets `comma_ended`; every other record reads as above.
record_outcome read_free_record_general(text_source& source, std::span<const value_ref> items, bool& comma_ended);

// The fast path alone: reads a record of plain values (no quotes, repeats,
// slashes or empty fields) that `line` holds whole. False, with some items
// possibly changed, when the line needs the general reader.
bool read_plain_record(std::string_view line, std::span<const value_ref> items);

// read_free_record for a record of integers and reals whose items are
// `targets`, in their order, with the fast path written out for this shape:
// the hot loops of long files read their plain lines without looking up each
// item's kind.
template <class... Targets>
record_outcome read_free_record_of(text_source& source, Targets&... targets) {
  std::string_view line;
  if (!source.next_line(line)) return record_outcome::end;
  // text_source ends every line with a byte that no value holds.
  if (read_terminated_values(line, targets...) || read_plain_values(line, targets...)) return record_outcome::ok;
  source.reread_line();
  const std::array<value_ref, sizeof...(Targets)> items{ref(targets)...};
  return read_free_record_general(source, items);
}

// Reads `source` record by record to its end: a bad record is skipped without
// a message, and after every good one `on_record()` looks at the items. When
// it returns bool, false stops the reading there.
template <class OnRecord>
void for_each_record(text_source& source, std::span<const value_ref> items, OnRecord&& on_record) {
  for (;;) {
    const record_outcome outcome = read_free_record(source, items);
    if (outcome == record_outcome::end) return;
    if (outcome == record_outcome::bad) continue;
    if constexpr (std::is_same_v<std::invoke_result_t<OnRecord&>, bool>) {
      if (!on_record()) return;
    } else {
      on_record();
    }
  }
}

}  // namespace common
