/*
 * Turns the text of a tab-separated station table into checked records, and derives from a
 * station's code the number that seeds its random stream. read_station_meta loads the file and
 * passes its text to read_station_meta_text, which fixes the column positions from the header and
 * then checks the rows in a single pass. The first bad row throws, so a table that is returned
 * holds at least one station and no name or code twice. Unused columns travel back in the result,
 * and only read_station_meta turns them into a warning.
 */
#include "siteprep/station_meta.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

#include "common/joined.h"
#include "common/number_text.h"
#include "common/run_error.h"
#include "common/station.h"
#include "common/text_fields.h"
#include "siteprep/csv_reader.h"

namespace siteprep {

// Integer codes have at most 9 digits and so stay below 2^32, where the character codes begin; the
// two kinds can never share a number. "ABC" gives the bytes 0x414243 = 4276803 and so 4299244099,
// while 010147 gives 10147.
std::uint64_t code_number(const station_meta& station) {
  if (!station.code_in_char) return std::stoull(station.code);
  std::uint64_t bytes = 0;
  // Without the cast, a byte from 0x80 up would be negative where char is signed, and its sign
  // bits would overwrite the bytes already shifted in.
  for (const char c : station.code) bytes = bytes << 8 | static_cast<unsigned char>(c);
  return (std::uint64_t{1} << 32) + bytes;
}

// There is one field more than there are tabs: an empty line gives one empty field, and a tab at
// the end adds an empty last one. The fields are views, valid only as long as the text behind
// `line`.
std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(trim(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start)));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// `value` is written only on success, so a caller's earlier value survives a text that is refused.
bool read_float(std::string_view text, float& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const std::optional<float> read = common::parse_whole<float>(text);
  if (!read || !std::isfinite(*read)) return false;
  value = *read;
  return true;
}

namespace {

// The key by which two codes are one station's: an integer code's number
// without leading zeros, so that 010147 and 10147 are one station, whose
// series files and random stream would otherwise be written twice.
std::string code_key(const station_meta& station) {
  if (station.code_in_char) return station.code;
  const std::size_t first = station.code.find_first_not_of('0');
  // A code of zeros alone has no other digit to start from; "000" becomes "0".
  return first == std::string::npos ? "0" : station.code.substr(first);
}

// "elevation, wmo_id", an unnamed column shown as such.
std::string column_list(const std::vector<std::string>& columns) {
  return common::joined(columns, ", ",
                        [](const std::string& column) { return column.empty() ? "(unnamed)" : column; });
}

}  // namespace

station_meta_table read_station_meta_text(std::string_view text, const std::filesystem::path& file) {
  text = common::table_text(text, file);
  const std::string name = common::shown_text(file.string());
  constexpr const char* expected = "the columns name, code, lon and lat are needed";
  std::optional<std::size_t> name_column, code_column, lon_column, lat_column;
  std::size_t column_count = 0;
  bool header = false;
  station_meta_table table;
  std::vector<station_meta>& stations = table.stations;
  std::map<std::string, std::size_t, std::less<>> line_of_name;
  // Holds the index in `stations` rather than the line, because the message on a repeated code
  // also shows how the first row spelled it.
  std::map<std::string, std::size_t, std::less<>> station_of_code;
  common::for_each_line(text, [&](std::size_t line, std::string_view row) {
    // The blank test comes first, so that front() is never called on an empty row. A '#' counts
    // only as the very first character; after a blank it is part of the data.
    if (trim(row).empty() || row.front() == '#') return;
    const std::string where = name + ", line " + std::to_string(line);
    const std::vector<std::string_view> fields = split_tabs(row);
    // The first row that is neither blank nor a comment is the header, whatever it holds. Its
    // names must match exactly, in lower case.
    if (!header) {
      header = true;
      column_count = fields.size();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        std::optional<std::size_t>* column = fields[i] == "name"   ? &name_column
                                             : fields[i] == "code" ? &code_column
                                             : fields[i] == "lon"  ? &lon_column
                                             : fields[i] == "lat"  ? &lat_column
                                                                   : nullptr;
        if (column == nullptr) {
          table.unused_columns.emplace_back(fields[i]);
          continue;
        }
        if (column->has_value()) {
          throw common::run_error(where + ": the column '" + std::string(fields[i]) + "' is named twice");
        }
        *column = i;
      }
      // Once this loop has passed, all four positions are set, which the rows below rely on when
      // they dereference them.
      for (const auto& [column, column_name] :
           {std::pair{name_column, "name"}, {code_column, "code"}, {lon_column, "lon"}, {lat_column, "lat"}}) {
        if (!column) {
          throw common::run_error(where + ": the header names no column '" + column_name + "'; " + expected);
        }
      }
      return;
    }
    // The count must match exactly, even where only an unused column is absent; this keeps the
    // column positions within `fields`.
    if (fields.size() != column_count) {
      throw common::run_error(where + ": " + std::to_string(fields.size()) + " fields where the header names " +
                              std::to_string(column_count) + " (fields are separated by tabs)");
    }
    station_meta s;
    s.line = line;
    s.name = fields[*name_column];
    s.code = fields[*code_column];
    const std::optional<bool> kind = common::station_code_kind(s.code);
    // The optional tells whether the text is a code at all, and the bool inside it whether it is a
    // character code. An integer code is thus a present false, so only presence is tested here.
    if (!kind) {
      throw common::run_error(where + ": the code '" + common::shown_text(s.code) +
                              "' is neither digits (an integer code, at most 9 digits) nor three characters (a "
                              "character code, without blanks, slashes, commas or quotes)");
    }
    s.code_in_char = *kind;
    // The range takes in longitudes counted from -180 to 180 as well as from 0 to 360. The value
    // is kept as given: 350 is not turned into -10.
    if (!read_float(fields[*lon_column], s.lon) || s.lon < -180.0f || s.lon > 360.0f) {
      throw common::run_error(where + ": the longitude '" + common::shown_text(fields[*lon_column]) +
                              "' is not a number of degrees from -180 to 360");
    }
    if (!read_float(fields[*lat_column], s.lat) || s.lat < -90.0f || s.lat > 90.0f) {
      throw common::run_error(where + ": the latitude '" + common::shown_text(fields[*lat_column]) +
                              "' is not a number of degrees from -90 to 90");
    }
    // emplace leaves an existing entry alone and returns it, so the message can name the line that
    // had the name first.
    const auto [same_name, new_name] = line_of_name.emplace(s.name, line);
    if (!new_name) {
      throw common::run_error(where + ": the name '" + common::shown_text(s.name) + "' is given twice (also on line " +
                              std::to_string(same_name->second) + ")");
    }
    // stations.size() is the index this station gets from the push_back below; nothing between the
    // two may skip the row without throwing.
    const auto [same_code, new_code] = station_of_code.emplace(code_key(s), stations.size());
    if (!new_code) {
      const station_meta& first = stations[same_code->second];
      throw common::run_error(where + ": the code '" + s.code + "' is given twice (also on line " +
                              std::to_string(first.line) +
                              (first.code == s.code ? std::string()
                                                    : " as '" + first.code + "': integer codes with the same number "
                                                                             "name one station") +
                              ")");
    }
    stations.push_back(std::move(s));
  });
  if (!header) throw common::run_error(name + ": no header line naming the columns name, code, lon and lat");
  if (stations.empty()) throw common::run_error(name + ": the table names no station");
  return table;
}

std::vector<station_meta> read_station_meta(const std::filesystem::path& file) {
  station_meta_table table = read_station_meta_text(common::read_needed_file(file), file);
  // Reached only when the whole table was accepted, so a refused table gives its error without
  // this warning.
  if (!table.unused_columns.empty()) {
    const bool one = table.unused_columns.size() == 1;
    common::report_warning("siteprep", common::shown_text(file.string()) + ": the column" + (one ? " " : "s ") +
                                           common::shown_text(column_list(table.unused_columns)) +
                                           (one ? " is" : " are") + " not used");
  }
  return std::move(table.stations);
}

}  // namespace siteprep
