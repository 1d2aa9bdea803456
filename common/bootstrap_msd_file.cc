/*
 * Defines the two sides of a bootstrap record: the list of items a reader fills and the text line
 * a writer appends. Both go through station, longitude, latitude, sample number and MSDs in that
 * order, so a change to one needs the same change in the other.
 */
#include "common/bootstrap_msd_file.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "common/number_text.h"

namespace common {

bootstrap_msd_items bootstrap_record_items(station_fields& station, bool code_in_char, std::int32_t& sample,
                                           std::span<float> msds) {
  bootstrap_msd_items items;
  items.add(station_item(station, code_in_char));
  items.add(ref(station.lon));
  items.add(ref(station.lat));
  items.add(ref(sample));
  // The cap keeps the items within their fixed array; MSDs past max_record_msds get no item.
  for (float& msd : msds.first(std::min(msds.size(), max_record_msds))) items.add(ref(msd));
  return items;
}

namespace {

// Characters that a bare text item keeps as they are.
bool is_plain_code_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-' || c == '+';
}

// A code that is empty or has any other character is put in single quotes, with inner quotes
// doubled: O'B is written as 'O''B'. Without quotes, a blank inside a code would look like the gap
// between two items.
void append_code(std::string& line, const fixed_text<3>& code) {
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

void append_bootstrap_record(std::string& line, const station_fields& station, bool code_in_char,
                             std::int64_t sample, std::span<const float> msds) {
  if (code_in_char) {
    append_code(line, station.code);
  } else {
    line.append(std::to_string(station.number));
  }
  line.push_back(' ');
  append_shortest_text(line, station.lon);
  line.push_back(' ');
  append_shortest_text(line, station.lat);
  line.push_back(' ');
  line.append(std::to_string(sample));
  for (const float msd : msds) {
    line.push_back(' ');
    append_shortest_text(line, msd);
  }
  line.push_back('\n');
}

}  // namespace common
