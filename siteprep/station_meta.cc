#include "siteprep/station_meta.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "common/run_error.h"
#include "common/station.h"
#include "common/text_fields.h"
#include "siteprep/csv_reader.h"

namespace siteprep {

std::uint64_t code_number(const station_meta& station) {
  if (!station.code_in_char) return std::stoull(station.code);
  std::uint64_t bytes = 0;
  for (const char c : station.code) bytes = bytes << 8 | static_cast<unsigned char>(c);
  return (std::uint64_t{1} << 32) + bytes;
}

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

bool read_float(std::string_view text, float& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

std::string float_text(float value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("nan");
}

std::vector<station_meta> read_station_meta(const std::filesystem::path& file) {
  const std::string text = common::read_needed_file(file);
  const std::string name = file.string();
  constexpr const char* expected = "the columns are name, code, lon and lat";
  std::optional<std::size_t> name_column, code_column, lon_column, lat_column;
  std::size_t column_count = 0;
  bool header = false;
  std::vector<station_meta> stations;
  std::map<std::string, std::size_t, std::less<>> line_of_name, line_of_code;
  common::for_each_line(text, [&](std::size_t line, std::string_view row) {
    if (trim(row).empty() || row.front() == '#') return;
    const std::string where = name + ", line " + std::to_string(line);
    const std::vector<std::string_view> fields = split_tabs(row);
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
          throw common::run_error(where + ": unknown column '" + std::string(fields[i]) + "' in the header; " + expected);
        }
        if (column->has_value()) {
          throw common::run_error(where + ": the column '" + std::string(fields[i]) + "' is named twice");
        }
        *column = i;
      }
      for (const auto& [column, column_name] :
           {std::pair{name_column, "name"}, {code_column, "code"}, {lon_column, "lon"}, {lat_column, "lat"}}) {
        if (!column) throw common::run_error(where + ": the header names no column '" + column_name + "'; " + expected);
      }
      return;
    }
    if (fields.size() != column_count) {
      throw common::run_error(where + ": " + std::to_string(fields.size()) + " fields where the header names " +
                              std::to_string(column_count) + " (fields are separated by tabs)");
    }
    station_meta s;
    s.line = line;
    s.name = fields[*name_column];
    s.code = fields[*code_column];
    const std::optional<bool> kind = common::station_code_kind(s.code);
    if (!kind) {
      throw common::run_error(where + ": the code '" + s.code +
                              "' is neither digits (an integer code, at most 9 digits) nor three characters (a "
                              "character code, without blanks, slashes, commas or quotes)");
    }
    s.code_in_char = *kind;
    if (!read_float(fields[*lon_column], s.lon) || s.lon < -180.0f || s.lon > 360.0f) {
      throw common::run_error(where + ": the longitude '" + std::string(fields[*lon_column]) +
                              "' is not a number of degrees from -180 to 360");
    }
    if (!read_float(fields[*lat_column], s.lat) || s.lat < -90.0f || s.lat > 90.0f) {
      throw common::run_error(where + ": the latitude '" + std::string(fields[*lat_column]) +
                              "' is not a number of degrees from -90 to 90");
    }
    for (auto& [lines, key, what] : {std::tuple{&line_of_name, s.name, "name"}, {&line_of_code, s.code, "code"}}) {
      const auto [previous, inserted] = lines->emplace(key, line);
      if (!inserted) {
        throw common::run_error(where + ": the " + what + " '" + key + "' is given twice (also on line " +
                                std::to_string(previous->second) + ")");
      }
    }
    stations.push_back(std::move(s));
  });
  if (!header) throw common::run_error(name + ": no header line naming the columns name, code, lon and lat");
  if (stations.empty()) throw common::run_error(name + ": the table names no station");
  return stations;
}

}  // namespace siteprep
