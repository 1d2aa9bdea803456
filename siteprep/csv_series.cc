/*
 * Turns a delimited text into one series per station, sorted by time. The header is resolved once
 * to column positions; each later row is then checked for its field count, station, time and value
 * before the value is appended. The first row that fails a check ends the whole read with
 * run_error, so no partial result is returned. The stored value texts are views, so the result
 * takes ownership of the bytes before any parsing begins.
 */
#include "siteprep/csv_series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "common/number_text.h"
#include "common/run_error.h"
#include "common/status_line.h"
#include "common/text_fields.h"
#include "siteprep/csv_reader.h"
#include "siteprep/iso_time.h"

namespace siteprep {
namespace {

// Positions in a row, counted from 0. Either time is set, or year, month and day are; the row loop
// tests time alone to tell the two forms apart.
struct column_indices {
  std::size_t count = 0;
  std::size_t value = 0;
  std::optional<std::size_t> station, time, year, month, day, hour;
};

// The header's column names for a message: as many as fit in a short quote.
std::string header_list(const std::vector<std::string_view>& header) {
  std::string list;
  for (const std::string_view name : header) {
    // A name is added only while the list has at most 80 bytes, and is itself cut to 81, so the
    // list never exceeds 80 + 2 + 81 = 163 bytes even when the header is one huge field.
    list += (list.empty() ? "" : ", ") + std::string(name.substr(0, 81));
    if (list.size() > 80) break;
  }
  return common::shown_text(list);
}

column_indices find_columns(const std::vector<std::string_view>& header, const csv_layout& layout,
                            const std::string& name) {
  const auto find = [&](const std::string& column, const char* option) {
    // Blanks around a header name are ignored but case counts, and the first of several equal
    // names is taken.
    const auto at = std::find_if(header.begin(), header.end(),
                                 [&](std::string_view h) { return trim(h) == column; });
    if (at == header.end()) {
      throw common::run_error(name + ": no column '" + common::shown_text(column) + "' (" + option +
                              "); the header names " + header_list(header));
    }
    return static_cast<std::size_t>(at - header.begin());
  };
  column_indices c;
  c.count = header.size();
  c.value = find(layout.value_column, "--value");
  if (layout.station_column) c.station = find(*layout.station_column, "--station");
  // The year column decides for separate date columns. Month and day must then be given as well,
  // as both are dereferenced here; the hour may be absent.
  if (layout.year_column) {
    c.year = find(*layout.year_column, "--year-column");
    c.month = find(*layout.month_column, "--month-column");
    c.day = find(*layout.day_column, "--day-column");
    if (layout.hour_column) c.hour = find(*layout.hour_column, "--hour-column");
  } else {
    c.time = find(layout.time_column, "--time");
  }
  return c;
}

// The target keeps its old value when the text is not a whole number, so the caller must test the
// result.
bool read_integer(std::string_view text, std::int32_t& value) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const std::optional<std::int32_t> read = common::parse_whole<std::int32_t>(text);
  if (read) value = *read;
  return read.has_value();
}

// A value's number, with the table's decimal mark; the text as given is
// `text` without a leading '+'.
bool read_value(std::string_view& text, char decimal, double& value) {
  // The caller's view itself loses the plus sign, so the text stored with the value has none
  // either.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // The limit is the size of the buffer and must be tested before the copy.
  if (text.empty() || text.size() > 64) return false;
  char buffer[64];
  std::copy(text.begin(), text.end(), buffer);
  if (decimal != '.') {
    // With a decimal comma a point is no decimal mark: "1.5" is not a number.
    if (text.find('.') != std::string_view::npos) return false;
    // Only the copy is changed: "1,5" is parsed as 1.5 while the caller's text stays "1,5".
    std::replace(buffer, buffer + text.size(), decimal, '.');
  }
  const std::optional<double> read = common::parse_whole<double>(std::string_view(buffer, text.size()));
  // An infinity or a NaN is refused even if the parser accepts its spelling.
  if (!read || !std::isfinite(*read)) return false;
  value = *read;
  return true;
}

void show_reading(common::status_line& line, const std::string& name, std::size_t done, std::size_t total) {
  // The longest text, "100%", fits easily; an empty table counts as fully read, which avoids
  // dividing by zero.
  char text[16];
  std::snprintf(text, sizeof text, "%3d%%",
                total == 0 ? 100 : static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total)));
  line.draw("reading " + name + ": " + text);
}

}  // namespace

csv_series read_csv_series(const std::filesystem::path& file, const csv_layout& layout,
                           const std::vector<station_meta>& stations, const std::filesystem::path& meta,
                           bool show_progress) {
  return read_csv_text(common::read_needed_file(file), file, layout, stations, meta, show_progress);
}

csv_series read_csv_text(std::string text, const std::filesystem::path& file, const csv_layout& layout,
                         const std::vector<station_meta>& stations, const std::filesystem::path& meta,
                         bool show_progress) {
  const std::string name = common::shown_text(file.string());
  const std::string meta_name = common::shown_text(meta.string());
  csv_series result;
  result.text = std::make_unique<const std::string>(std::move(text));
  const std::string_view table = common::table_text(*result.text, file);
  // One series per station, in the order given, so an index into stations is also an index into
  // result.stations.
  for (const station_meta& station : stations) result.stations.push_back({station, {}, 0, std::nullopt});
  // Without a station column station_index stays 0 for every row, which is right only if there is
  // exactly one station.
  if (!layout.station_column && stations.size() != 1) {
    throw common::run_error(name + " has no station column (--station), so it holds one station, but " + meta_name +
                            " names " + std::to_string(stations.size()));
  }
  std::unordered_map<std::string_view, std::size_t> index_of_name;
  // The keys are views of the names in the caller's list, which outlives this map. If a name
  // occurs twice, emplace keeps the first.
  for (std::size_t i = 0; i < stations.size(); ++i) index_of_name.emplace(stations[i].name, i);

  csv_reader reader(table, layout.delimiter);
  std::vector<std::string_view> fields;
  if (!reader.next(fields, name)) throw common::run_error(name + ": the file is empty (no header line)");
  // The header's fields are valid only until the next call of the reader, so what is kept from
  // them is positions, not names.
  const column_indices columns = find_columns(fields, layout, name);
  const auto quoted = [](std::string_view field) { return "'" + common::shown_text(field) + "'"; };

  std::string_view last_station;
  std::size_t station_index = 0;
  std::size_t next_progress = 0;
  common::status_line progress(show_progress);
  while (reader.next(fields, name)) {
    // A lambda, so that the text is put together only for a row that fails. The line is the one
    // where the record starts, even if a quoted field runs over several.
    const auto where = [&] { return name + ", line " + std::to_string(reader.line()); };
    // This must come before any access by column: each stored position is below columns.count, so
    // a row of that length can be indexed without further tests.
    if (fields.size() != columns.count) {
      throw common::run_error(where() + ": " + std::to_string(fields.size()) + " fields where the header names " +
                              std::to_string(columns.count));
    }
    if (columns.station) {
      const std::string_view station = trim(fields[*columns.station]);
      if (station != last_station || last_station.data() == nullptr) {
        const auto found = index_of_name.find(station);
        if (found == index_of_name.end()) {
          throw common::run_error(where() + ": the station " + quoted(station) + " is not in " + meta_name);
        }
        station_index = found->second;
        last_station = station;
      }
    }
    std::int64_t hours = 0;
    if (columns.time) {
      const std::string_view time_text = trim(fields[*columns.time]);
      const time_reading time = read_iso_time(time_text, layout.date_hour);
      if (time.problem) {
        throw common::run_error(where() + ": the time " + quoted(time_text) + " in column " +
                                quoted(layout.time_column) + " " + time.problem);
      }
      hours = time.hours;
    } else {
      // The hour starts as the layout's default and keeps it when there is no hour column.
      common::date_hour t{0, 0, 0, layout.date_hour};
      for (const auto& [column, target, option] :
           {std::tuple{columns.year, &t.year, layout.year_column}, {columns.month, &t.month, layout.month_column},
            {columns.day, &t.day, layout.day_column}, {columns.hour, &t.hour, layout.hour_column}}) {
        // A column that is not in use is passed over, and its option, which is then empty, is not
        // dereferenced.
        if (column && !read_integer(fields[*column], *target)) {
          throw common::run_error(where() + ": " + quoted(trim(fields[*column])) + " in column " + quoted(*option) +
                                  " is not a whole number");
        }
      }
      // Built from the numbers as read, before they are checked, because both messages below quote
      // it.
      const std::string date = std::to_string(t.year) + "-" + std::to_string(t.month) + "-" +
                               std::to_string(t.day) + " hour " + std::to_string(t.hour);
      // The calendar check comes before the conversion, so hour_count is not given a date such as
      // 30 February.
      if (!common::is_valid_date_hour(t)) {
        throw common::run_error(where() + ": " + date +
                                " is not a date of the calendar (month 1-12, a day of the month, hour 0-23)");
      }
      hours = hour_count(t);
      if (!is_series_hour(hours)) throw common::run_error(where() + ": " + date + " is outside the years 1 to 9999");
    }
    station_series& series = result.stations[station_index];
    std::string_view value_text = trim(fields[columns.value]);
    // The comparison is exact, including case, and comes before the number is read, as texts such
    // as NA would otherwise stop the run. The station and time are checked by now, so a row with a
    // missing value still needs both to be valid.
    if (std::find(layout.missing.begin(), layout.missing.end(), value_text) != layout.missing.end()) {
      ++series.missing_skipped;
      continue;
    }
    double value = 0.0;
    if (!read_value(value_text, layout.decimal, value)) {
      throw common::run_error(where() + ": the value " + quoted(value_text) + " in column " +
                              quoted(layout.value_column) + " is not a number" +
                              (layout.decimal == '.' ? "" : std::string(" with the decimal mark '") + layout.decimal + "'") +
                              " nor a missing value (an empty field, NA, NaN, nan, null, N/A, None and the other texts that pandas "
                              "reads as missing, or a --missing text)");
    }
    // A text can be a finite number and still be refused here; the returned problem completes the
    // sentence of the message.
    if (const std::optional<std::string> problem = series_value_problem(value)) {
      throw common::run_error(where() + ": the value " + quoted(value_text) + " in column " +
                              quoted(layout.value_column) + " " + *problem +
                              "; give it as --missing if it marks a missing value");
    }
    // Keeps the number together with its text, which still has the table's own decimal mark.
    series.values.push_back({hours, value, value_text});
    if (progress.shown() && reader.position() >= next_progress) {
      show_reading(progress, name, reader.position(), table.size());
      // Redraws after about a hundredth of the table: with 5000 bytes, a draw at 300 sets the next
      // at 300 + 50 + 1 = 351. The 1 keeps the mark moving when the table has fewer than 100
      // bytes.
      next_progress = reader.position() + table.size() / 100 + 1;
    }
  }
  // The last draw in the loop may have shown less, so the end is drawn as 100%.
  show_reading(progress, name, table.size(), table.size());
  progress.keep();
  // Rows may come in any time order and with stations mixed, so sorting has to wait until all are
  // read.
  for (station_series& series : result.stations) sort_by_time(series);
  return result;
}

}  // namespace siteprep
