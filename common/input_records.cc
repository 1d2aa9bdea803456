#include "common/input_records.h"

namespace common {

std::array<value_ref, 5> time_series_items(date_hour& time, float& value) {
  return {ref(time.year), ref(time.month), ref(time.day), ref(time.hour), ref(value)};
}

namespace {

bool is_blank_line(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

}  // namespace

record_outcome read_time_series_record_beyond_plain(text_source& source, date_hour& time, float& value,
                                                     time_series_lines& lines) {
  // Blank lines only separate records: a record begins on the next line that
  // holds anything.
  std::string_view line;
  do {
    if (!source.next_line(line)) return record_outcome::end;
  } while (is_blank_line(line));
  source.reread_line();
  const std::int64_t first_line = source.line_number();
  const std::array<value_ref, 5> items = time_series_items(time, value);
  bool comma_ended = false;
  const record_outcome outcome = read_free_record_general(source, items, comma_ended);
  if (comma_ended) {
    lines.comma_ended.add(source.line_number());
  } else if (outcome != record_outcome::end && source.line_number() != first_line) {
    lines.continued.add(first_line);
  }
  return outcome;
}

std::array<value_ref, 105> quantile_items(station_fields& station, bool code_in_char, quantile_values& values) {
  std::array<value_ref, 105> items{};
  items[0] = station_item(station, code_in_char);
  items[1] = ref(station.lon);
  items[2] = ref(station.lat);
  items[3] = ref(values.month);
  items[4] = ref(values.day);
  items[5] = ref(values.hour);
  for (std::size_t i = 0; i < values.q.size(); ++i) items[6 + i] = ref(values.q[i]);
  return items;
}

std::array<value_ref, 107> rank_histogram_items(station_fields& station, bool code_in_char,
                                                rank_histogram_values& values) {
  std::array<value_ref, 107> items{};
  items[0] = station_item(station, code_in_char);
  items[1] = ref(station.lon);
  items[2] = ref(station.lat);
  items[3] = ref(values.hour);
  items[4] = ref(values.total_number);
  items[5] = ref(values.msd);
  items[6] = ref(values.p_value);
  for (std::size_t i = 0; i < values.freq.size(); ++i) items[7 + i] = ref(values.freq[i]);
  return items;
}

}  // namespace common
