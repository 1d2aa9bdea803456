#include "sitenet/station_table.h"

#include <algorithm>
#include <charconv>
#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "common/run_error.h"
#include "common/station.h"
#include "common/text_fields.h"

namespace sitenet {
namespace {

// The tab-separated fields of a line, without the blanks around them.
std::vector<std::string> split_tabs(std::string_view line) {
  std::vector<std::string> fields = common::split_fields(line, '\t');
  for (std::string& field : fields) {
    field.erase(0, field.find_first_not_of(' '));
    field.erase(field.find_last_not_of(' ') + 1);
  }
  return fields;
}

struct columns {
  std::size_t count = 0;
  std::optional<std::size_t> code, series, quantiles, bootstrap, name, lon, lat, reference, window;
};

columns read_header(const std::vector<std::string>& names, const std::string& where) {
  columns c;
  c.count = names.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::optional<std::size_t>* column = names[i] == "code"        ? &c.code
                                         : names[i] == "series"    ? &c.series
                                         : names[i] == "quantiles" ? &c.quantiles
                                         : names[i] == "bootstrap" ? &c.bootstrap
                                         : names[i] == "name"      ? &c.name
                                         : names[i] == "lon"       ? &c.lon
                                         : names[i] == "lat"       ? &c.lat
                                         : names[i] == "reference" ? &c.reference
                                         : names[i] == "window"    ? &c.window
                                                                   : nullptr;
    if (column == nullptr) {
      throw common::run_error(where + ": unknown column '" + common::shown_text(names[i]) +
                              "' in the header; the columns are code, series, quantiles and optionally bootstrap, "
                              "name, lon, lat, reference and window");
    }
    if (column->has_value()) {
      throw common::run_error(where + ": the column '" + common::shown_text(names[i]) + "' is named twice");
    }
    *column = i;
  }
  for (const auto& [column, name] : {std::pair{c.code, "code"}, {c.series, "series"}, {c.quantiles, "quantiles"}}) {
    if (!column) throw common::run_error(where + ": the header names no column '" + name + "'");
  }
  return c;
}

// "Y1-Y2" of two years of at most 11 characters each, with room to spare.
constexpr std::size_t max_reference_text = 40;

// The station that an integer code names: its number without leading zeros,
// so that "10147" and "010147" are one station, as the programs' records
// read them. A character code is its own key.
std::string station_key(const std::string& code, bool code_in_char) {
  if (code_in_char) return code;
  const std::size_t first = code.find_first_not_of('0');
  return first == std::string::npos ? "0" : code.substr(first);
}

// A station whose quantiles come from reference years of its own values gets
// them simulated in every bootstrap sample: the columns must name such a period.
void check_reference(const station_entry& s, const std::string& where) {
  if (s.reference.empty()) {
    if (!s.window.empty()) throw common::run_error(where + ": the station " + s.code + " has a window but no reference years");
    return;
  }
  // siteboot's message quotes the years whole: a longer field is no period anyway.
  if (s.reference.size() > max_reference_text) {
    throw common::run_error(where + ": the station " + s.code + ": the reference years '" +
                            common::shown_text(s.reference) + "' are not two years Y1-Y2");
  }
  try {
    reference_of(s);
  } catch (const common::run_error& problem) {
    throw common::run_error(where + ": the station " + s.code + ": " + problem.what());
  }
}

}  // namespace

std::optional<siteboot::reference_period> reference_of(const station_entry& s) {
  if (s.reference.empty()) return std::nullopt;
  std::int32_t window = siteboot::preset_reference_window;
  if (!s.window.empty()) {
    const auto [end, error] = std::from_chars(s.window.data(), s.window.data() + s.window.size(), window);
    if (error != std::errc() || end != s.window.data() + s.window.size()) {
      throw common::run_error("the window '" + common::shown_text(s.window) + "' is no whole number of days");
    }
  }
  return siteboot::reference_period_of(s.reference, window);
}

const char* code_kind_name(bool code_in_char) { return code_in_char ? "character" : "integer"; }

std::vector<station_entry> read_station_table(const std::filesystem::path& table) {
  return read_station_table_text(common::read_needed_file(table), table);
}

std::vector<station_entry> read_station_table_text(std::string_view whole_text, const std::filesystem::path& table) {
  const std::string_view text = common::table_text(whole_text, table);
  const std::filesystem::path folder = std::filesystem::absolute(table).parent_path();
  const auto resolve = [&](const std::string& path) { return (folder / path).lexically_normal(); };

  std::optional<columns> header;
  std::vector<station_entry> stations;
  std::map<std::string, std::pair<int, std::string>> line_of_station;  // the line and code of each station
  std::array<std::size_t, 2> per_kind{};
  common::for_each_line(text, [&](std::size_t number, std::string_view line_text) {
    if (line_text.empty() || line_text.front() == '#' || line_text.find_first_not_of(" \t") == std::string::npos)
      return;
    const int line = static_cast<int>(number);
    const std::string where = table.string() + ", line " + std::to_string(line);
    const std::vector<std::string> fields = split_tabs(line_text);
    if (!header) {
      header = read_header(fields, where);
      return;
    }
    if (fields.size() != header->count) {
      throw common::run_error(where + ": " + std::to_string(fields.size()) + " fields where the header names " +
                              std::to_string(header->count) + " (fields are separated by tabs)");
    }
    station_entry s;
    s.line = line;
    s.code = fields[*header->code];
    const std::optional<bool> kind = common::station_code_kind(s.code);
    if (!kind) {
      throw common::run_error(
          where + ": the code '" + common::shown_text(s.code) +
          "' is neither digits (an integer code, at most 9 digits) nor three characters (a character "
          "code, without blanks, slashes, commas or quotes)");
    }
    s.code_in_char = *kind;
    for (const auto& [column, path, name] :
         {std::tuple{*header->series, &s.series, "series"}, {*header->quantiles, &s.quantiles, "quantiles"}}) {
      if (fields[column].empty())
        throw common::run_error(where + ": the station " + s.code + " has no " + name + " file");
      *path = resolve(fields[column]);
    }
    if (header->bootstrap && !fields[*header->bootstrap].empty()) s.bootstrap = resolve(fields[*header->bootstrap]);
    for (const auto& [column, field] : {std::pair{header->name, &s.name}, {header->lon, &s.lon}, {header->lat, &s.lat},
                                        {header->reference, &s.reference}, {header->window, &s.window}}) {
      if (column) *field = fields[*column];
    }
    check_reference(s, where);
    const auto [previous, inserted] = line_of_station.emplace(station_key(s.code, s.code_in_char),
                                                              std::pair{line, s.code});
    if (!inserted) {
      const auto& [previous_line, previous_code] = previous->second;
      if (previous_code == s.code) {
        throw common::run_error(where + ": the code " + s.code + " is given twice (also on line " +
                                std::to_string(previous_line) + ")");
      }
      throw common::run_error(where + ": the code " + s.code + " is the station " + previous_code + " of line " +
                              std::to_string(previous_line) + " (integer codes are one station when their numbers "
                              "are equal)");
    }
    ++per_kind[s.code_in_char ? 1 : 0];
    stations.push_back(std::move(s));
  });
  if (!header)
    throw common::run_error(table.string() + ": no header line naming the columns code, series and quantiles");
  if (stations.empty()) throw common::run_error(table.string() + ": the table names no station");
  for (const bool code_in_char : {false, true}) {
    const std::size_t n = per_kind[code_in_char ? 1 : 0];
    if (n > max_stations_per_kind) {
      throw common::run_error(table.string() + ": " + std::to_string(n) + " stations with " +
                              code_kind_name(code_in_char) + " codes, but sitepool pools at most " +
                              std::to_string(max_stations_per_kind) +
                              " stations of one code kind; split the table into networks of at most " +
                              std::to_string(max_stations_per_kind) + " stations of each kind");
    }
  }
  return stations;
}

}  // namespace sitenet
