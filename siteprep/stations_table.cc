/*
 * Holds a tab-separated table as text in memory, so that columns can be found, added or removed by
 * name and the result written out again. Reading sorts the lines into preamble, header and body,
 * and refuses a data row that is not as wide as the header. The column methods keep the widths
 * equal, which is why an index into the header serves for the rows too. A body line with a
 * non-empty comment has no fields, and code that touches fields passes over it. The table of a
 * series run is built separately, straight from the gathered stations.
 */
#include "siteprep/stations_table.h"

#include <algorithm>

#include "common/number_text.h"
#include "common/run_error.h"
#include "common/text_fields.h"
#include "siteprep/csv_reader.h"

namespace siteprep {

std::string series_table_text(const std::vector<station_series>& stations) {
  std::vector<common::station_row> rows;
  for (const station_series& s : stations) {
    common::station_row row;
    row.code = s.station.code;
    row.name = s.station.name;
    row.lon = common::shortest_text(s.station.lon);
    row.lat = common::shortest_text(s.station.lat);
    row.series = s.station.code + "/series.txt";
    rows.push_back(std::move(row));
  }
  return common::station_table_text(series_columns, rows);
}

std::size_t text_table::column(std::string_view name, const std::filesystem::path& file) const {
  const auto at = std::find(header.begin(), header.end(), name);
  if (at == header.end()) {
    throw common::run_error(file.string() + ": the header names no column '" + std::string(name) + "'");
  }
  return static_cast<std::size_t>(at - header.begin());
}

// A new column gets the next free index, 5 in a table of five columns, and one empty field per
// data row, so that rows stay as wide as the header.
std::size_t text_table::column_added(std::string_view name) {
  const auto at = std::find(header.begin(), header.end(), name);
  if (at != header.end()) return static_cast<std::size_t>(at - header.begin());
  header.emplace_back(name);
  for (line& l : lines) {
    if (l.comment.empty()) l.fields.emplace_back();
  }
  return header.size() - 1;
}

void text_table::remove_column(std::string_view name) {
  const auto at = std::find(header.begin(), header.end(), name);
  if (at == header.end()) return;
  // Taken before the erase, which invalidates `at`. Columns further right move down by one, so
  // indices found for them earlier no longer hold.
  const auto index = at - header.begin();
  header.erase(at);
  for (line& l : lines) {
    if (l.comment.empty()) l.fields.erase(l.fields.begin() + index);
  }
}

std::string text_table::text() const {
  std::string out;
  for (const std::string& comment : preamble) out += comment + '\n';
  const auto append_fields = [&out](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i == 0 ? "" : "\t") + fields[i];
    out += '\n';
  };
  append_fields(header);
  for (const line& l : lines) {
    if (l.comment.empty()) {
      append_fields(l.fields);
    } else {
      out += l.comment + '\n';
    }
  }
  return out;
}

text_table read_text_table(const std::filesystem::path& file) {
  const std::string content = common::read_needed_file(file);
  const std::string_view text = common::table_text(content, file);
  text_table table;
  bool header = false;
  common::for_each_line(text, [&](std::size_t number, std::string_view row) {
    // Blank lines are not stored, so text() does not write them; past this test row.front() has a
    // character to look at.
    if (trim(row).empty()) return;
    if (row.front() == '#') {
      if (header) {
        table.lines.push_back({std::string(row), {}, number});
      } else {
        table.preamble.emplace_back(row);
      }
      return;
    }
    std::vector<std::string> fields;
    // The fields are views into `content`, which ends with this function, so the table takes
    // copies.
    for (const std::string_view field : split_tabs(row)) fields.emplace_back(field);
    if (!header) {
      header = true;
      table.header = std::move(fields);
      return;
    }
    if (fields.size() != table.header.size()) {
      throw common::run_error(file.string() + ", line " + std::to_string(number) + ": " +
                              std::to_string(fields.size()) + " fields where the header names " +
                              std::to_string(table.header.size()) + " (fields are separated by tabs)");
    }
    // The empty comment is what marks this as a data row.
    table.lines.push_back({{}, std::move(fields), number});
  });
  if (!header) throw common::run_error(file.string() + ": no header line");
  return table;
}

}  // namespace siteprep
