/*
 * Turns a tab-separated station table into rows and rows back into such a table. The first line
 * that is neither blank nor a comment is the header, which fixes the field of each column; every
 * later line is looked up through it, checked and stored in file order. The first failure throws a
 * run_error that names the table, so a caller gets either all the stations or none. Reader, writer
 * and messages take the column names from column_name.
 */
#include "common/station_table.h"

#include <map>
#include <optional>
#include <tuple>

#include "common/run_error.h"
#include "common/station.h"
#include "common/text_fields.h"

namespace common {
namespace {

// The tab-separated fields of a line, without the blanks around them.
std::vector<std::string> split_tabs(std::string_view line) {
  std::vector<std::string> fields = split_fields(line, '\t');
  for (std::string& field : fields) {
    // In a field of blanks alone the search finds nothing and this erases the whole field. The
    // next line then gets npos + 1, which is 0, and erases from the start of an empty string.
    field.erase(0, field.find_first_not_of(' '));
    field.erase(field.find_last_not_of(' ') + 1);
  }
  return fields;
}

// The field of each column in a line of the table.
struct columns {
  // The number of fields the header has, which every station line must match.
  std::size_t count = 0;
  // The field index of each column, empty for a column the header leaves out.
  std::array<std::optional<std::size_t>, all_station_columns.size()> at;

  // The enumerator's value is the index, so the values must run from 0 and stay below the number
  // of columns.
  const std::optional<std::size_t>& operator[](station_column c) const { return at[static_cast<std::size_t>(c)]; }
};

// Maps each header name to its field index, whatever the order of the columns. Unknown, repeated
// and absent required names throw, so the result holds an index for each required column.
columns read_header(const std::vector<std::string>& names, const std::string& where) {
  columns c;
  c.count = names.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::optional<std::size_t>* column = nullptr;
    for (const station_column known : all_station_columns) {
      if (names[i] == column_name(known)) column = &c.at[static_cast<std::size_t>(known)];
    }
    if (column == nullptr) {
      throw run_error(where + ": unknown column '" + shown_text(names[i]) + "' in the header; the columns are " +
                      station_columns_text());
    }
    if (column->has_value()) throw run_error(where + ": the column '" + shown_text(names[i]) + "' is named twice");
    *column = i;
  }
  // Takes the first entries of all_station_columns as the required ones, so required columns must
  // stand before the optional ones in that array.
  for (std::size_t i = 0; i < required_station_columns; ++i) {
    if (!c.at[i])
      throw run_error(where + ": the header names no column '" + std::string(column_name(all_station_columns[i])) +
                      "'");
  }
  return c;
}

// The station that an integer code names: its number without leading zeros,
// so that "10147" and "010147" are one station, as the programs' records
// read them. A character code is its own key.
std::string station_key(const std::string& code, bool code_in_char) {
  if (code_in_char) return code;
  const std::size_t first = code.find_first_not_of('0');
  // A code of zeros alone, such as "000", has no other digit to start from and becomes "0".
  return first == std::string::npos ? "0" : code.substr(first);
}

}  // namespace

std::string_view column_name(station_column column) {
  switch (column) {
    case station_column::code: return "code";
    case station_column::series: return "series";
    case station_column::quantiles: return "quantiles";
    case station_column::bootstrap: return "bootstrap";
    case station_column::name: return "name";
    case station_column::lon: return "lon";
    case station_column::lat: return "lat";
    case station_column::reference: return "reference";
    case station_column::window: return "window";
    case station_column::group: return "group";
  }
  return "";
}

std::string station_columns_text(bool required_only) {
  // "a, b and c" (or "a, b, c" without `last_and`): the names of columns [first, end).
  const auto list = [](std::size_t first, std::size_t end, bool last_and) {
    std::string text;
    for (std::size_t i = first; i < end; ++i) {
      // The first name gets no separator, so a list of one name never begins with "and". With
      // `last_and`, the final name is joined by " and " in place of the comma.
      text += (i == first ? "" : last_and && i + 1 == end ? " and " : ", ") +
              std::string(column_name(all_station_columns[i]));
    }
    return text;
  };
  if (required_only) return list(0, required_station_columns, true);
  return list(0, required_station_columns, false) + " and optionally " +
         list(required_station_columns, all_station_columns.size(), true);
}

const char* code_kind_name(bool code_in_char) { return code_in_char ? "character" : "integer"; }

std::vector<station_row> read_station_table_text(std::string_view whole_text, const std::filesystem::path& table,
                                                 const station_check& check) {
  const std::string_view text = table_text(whole_text, table);
  const std::filesystem::path folder = std::filesystem::absolute(table).parent_path();
  // Relative paths start from the table's folder, not from the working directory; an absolute path
  // replaces the folder. The path is tidied as text without looking at the disk: "/net/a/../x.txt"
  // becomes "/net/x.txt".
  const auto resolve = [&](const std::string& path) { return (folder / path).lexically_normal(); };

  std::optional<columns> header;
  std::vector<station_row> stations;
  std::map<std::string, std::pair<int, std::string>> line_of_station;  // the line and code of each station
  // Stations counted by code kind: index 0 for integer codes, 1 for character codes.
  std::array<std::size_t, 2> per_kind{};
  for_each_line(text, [&](std::size_t number, std::string_view line_text) {
    // The test for an empty line must come before front(), which needs a character. A '#' marks a
    // comment only as the first character of the line.
    if (line_text.empty() || line_text.front() == '#' || line_text.find_first_not_of(" \t") == std::string::npos)
      return;
    const int line = static_cast<int>(number);
    const std::string where = table.string() + ", line " + std::to_string(line);
    const std::vector<std::string> fields = split_tabs(line_text);
    if (!header) {
      header = read_header(fields, where);
      // Returns from the lambda alone, so reading goes on with the next line.
      return;
    }
    // The exact count keeps every index taken from the header within `fields`, so the lookups
    // below need no bounds check.
    if (fields.size() != header->count) {
      throw run_error(where + ": " + std::to_string(fields.size()) + " fields where the header names " +
                      std::to_string(header->count) + " (fields are separated by tabs)");
    }
    const columns& c = *header;
    station_row s;
    s.line = line;
    // Dereferenced without a test because read_header refuses a header that lacks a required
    // column; code, series and quantiles must therefore stay among the required ones.
    s.code = fields[*c[station_column::code]];
    const std::optional<bool> kind = station_code_kind(s.code);
    if (!kind) {
      throw run_error(where + ": the code '" + shown_text(s.code) +
                      "' is neither digits (an integer code, at most 9 digits) nor three characters (a character "
                      "code, without blanks, slashes, commas or quotes)");
    }
    s.code_in_char = *kind;
    for (const station_column column : {station_column::series, station_column::quantiles}) {
      const std::string& field = fields[*c[column]];
      if (field.empty()) throw run_error(where + ": the station " + s.code + " has no " +
                                         std::string(column_name(column)) + " file");
      (column == station_column::series ? s.series : s.quantiles) = resolve(field);
    }
    // An empty field is left out because resolving it would give the table's own folder as the
    // path.
    if (c[station_column::bootstrap] && !fields[*c[station_column::bootstrap]].empty())
      s.bootstrap = resolve(fields[*c[station_column::bootstrap]]);
    // These optional fields are copied as text and not parsed here. A column that the header
    // leaves out keeps the row's initial value.
    for (const auto& [column, field] :
         {std::pair{station_column::name, &s.name}, {station_column::lon, &s.lon}, {station_column::lat, &s.lat},
          {station_column::reference, &s.reference}, {station_column::window, &s.window},
          {station_column::group, &s.group}}) {
      if (c[column]) *field = fields[*c[column]];
    }
    // The caller's check, when there is one, sees the row with its fields filled in, before the
    // search for duplicates, so its failure is reported first.
    if (check) check(s, where);
    // emplace leaves an existing entry alone, so `previous` then holds the line and code that
    // named the station first.
    const auto [previous, inserted] = line_of_station.emplace(station_key(s.code, s.code_in_char),
                                                              std::pair{line, s.code});
    if (!inserted) {
      const auto& [previous_line, previous_code] = previous->second;
      // The same spelling is a plain repeat. Otherwise two integer codes share a number, such as
      // "10147" and "010147", and the message shows both spellings.
      if (previous_code == s.code) {
        throw run_error(where + ": the code " + s.code + " is given twice (also on line " +
                        std::to_string(previous_line) + ")");
      }
      throw run_error(where + ": the code " + s.code + " is the station " + previous_code + " of line " +
                      std::to_string(previous_line) + " (integer codes are one station when their numbers "
                      "are equal)");
    }
    ++per_kind[s.code_in_char ? 1 : 0];
    // The row's strings may be emptied by the move, so this must stay the last use of `s`.
    stations.push_back(std::move(s));
  });
  if (!header) throw run_error(table.string() + ": no header line naming the columns " + station_columns_text(true));
  if (stations.empty()) throw run_error(table.string() + ": the table names no station");
  // Checked after the whole table is read, so that the message can give the full number of
  // stations. Each kind has its own limit, and a table may reach both.
  for (const bool code_in_char : {false, true}) {
    const std::size_t n = per_kind[code_in_char ? 1 : 0];
    if (n > max_stations_per_kind) {
      throw run_error(table.string() + ": " + std::to_string(n) + " stations with " + code_kind_name(code_in_char) +
                      " codes, but sitepool pools at most " + std::to_string(max_stations_per_kind) +
                      " stations of one code kind; split the table into networks of at most " +
                      std::to_string(max_stations_per_kind) + " stations of each kind");
    }
  }
  return stations;
}

// Writes the header and rows in the order of `columns`. Nothing is quoted or escaped, so the
// fields must hold no tab or line end. For the result to be read back, `columns` must include the
// required ones.
std::string station_table_text(std::span<const station_column> columns, const std::vector<station_row>& rows) {
  const auto field = [](const station_row& s, station_column column) -> std::string {
    switch (column) {
      case station_column::code: return s.code;
      case station_column::series: return s.series.string();
      case station_column::quantiles: return s.quantiles.string();
      case station_column::bootstrap: return s.bootstrap.string();
      case station_column::name: return s.name;
      case station_column::lon: return s.lon;
      case station_column::lat: return s.lat;
      case station_column::reference: return s.reference;
      case station_column::window: return s.window;
      case station_column::group: return s.group;
    }
    return "";
  };
  std::string text;
  // Tabs go between fields and not after the last, since a closing tab would count as one more,
  // empty field when read.
  for (std::size_t i = 0; i < columns.size(); ++i) text += (i == 0 ? "" : "\t") + std::string(column_name(columns[i]));
  text += '\n';
  for (const station_row& s : rows) {
    for (std::size_t i = 0; i < columns.size(); ++i) text += (i == 0 ? "" : "\t") + field(s, columns[i]);
    text += '\n';
  }
  return text;
}

}  // namespace common
