/*
 * Keeps one order of fields in two forms: references through which a reader fills a record, and
 * the text a writer appends. A field moved in one must move in the other too, or files would be
 * read back with their values swapped.
 */
#include "common/quantile_file.h"

#include <charconv>

#include "common/number_text.h"

namespace common {

std::array<value_ref, 105> quantile_items(station_fields& station, bool code_in_char, quantile_values& values) {
  std::array<value_ref, 105> items{};
  items[0] = station_item(station, code_in_char);
  items[1] = ref(station.lon);
  items[2] = ref(station.lat);
  items[3] = ref(values.month);
  items[4] = ref(values.day);
  items[5] = ref(values.hour);
  // Three station items and three calendar items come first, so the 99 quantiles fill items 6 to
  // 104.
  for (std::size_t i = 0; i < values.q.size(); ++i) items[6 + i] = ref(values.q[i]);
  return items;
}

void append_quantile_record(std::string& text, const quantile_file_station& station, const quantile_values& values) {
  char buffer[32];
  text.append(station.code);
  text += ' ';
  text.append(station.lon);
  text += ' ';
  text.append(station.lat);
  for (const std::int32_t key : {values.month, values.day, values.hour}) {
    text += ' ';
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, key).ptr);
  }
  for (const float q : values.q) {
    text += ' ';
    append_shortest_text(text, q);
  }
  text += '\n';
}

}  // namespace common
