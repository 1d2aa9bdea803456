#include "siteprep/driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <map>
#include <set>

#include "common/calendar.h"
#include "common/joined.h"
#include "common/quantile_file.h"
#include "common/run_error.h"
#include "common/station.h"
#include "common/station_table.h"
#include "common/status_line.h"
#include "common/text_fields.h"
#include "common/whole_file.h"
#include "siteprep/iso_time.h"
#include "siteprep/netcdf_series.h"
#include "climate/reference_quantiles.h"
#include "siteprep/staged_files.h"
#include "siteprep/station_meta.h"
#include "siteprep/stations_table.h"

namespace siteprep {
namespace {

constexpr const char* program = "siteprep";

// Stations without a value to write are left out of the table: sitenet could
// not check them.
std::vector<station_series> stations_with_values(std::vector<station_series>& stations) {
  std::vector<station_series> kept;
  for (station_series& s : stations) {
    if (s.values.empty()) {
      common::report_warning(program, "station '" + common::shown_text(s.station.name) + "' (code " +
                                          s.station.code + ") has no value" +
                                          (s.missing_skipped > 0 ? ", only missing ones," : "") +
                                          " and is left out of stations.tsv");
      continue;
    }
    kept.push_back(std::move(s));
  }
  return kept;
}

// A table that siteprep series wrote before may since have gained columns
// (the quantile files of siteprep quantiles, a user's own): the new table
// names the new series alone, so say which columns go rather than drop them
// unseen. Quantiles estimated from the old series are not carried over to
// the new one.
void warn_of_dropped_columns(const std::filesystem::path& table) {
  std::vector<std::string> dropped;
  try {
    for (const std::string& column : read_text_table(table).header) {
      const auto written = [&](common::station_column c) { return column == common::column_name(c); };
      if (std::none_of(series_columns.begin(), series_columns.end(), written)) dropped.push_back(column);
    }
  } catch (const common::run_error&) {
    return;  // none, or not a table of ours: it is replaced as it is
  }
  if (dropped.empty()) return;
  std::string names;
  for (const std::string& column : dropped) names += (names.empty() ? "" : ", ") + column;
  common::report_warning(program, table.string() + " is written anew without its columns " +
                                      common::shown_text(names) + "; run siteprep quantiles again for the new series");
}

// A rename that fails once the files are staged (rare: each temporary is
// beside its target) leaves some series files new and the others old. The
// table must then not describe series it was not made with (its quantile
// columns, a station's changed position): so the old table is removed before
// the first series file that replaces one is moved, unless it already is the
// new table. At any moment the table there is the old one beside the old
// series files, the new one beside the new series files, or none; a run
// refused or failing before the moves changes no file.
void write_series_files(const std::filesystem::path& out, const std::vector<station_series>& stations) {
  const std::filesystem::path table = out / "stations.tsv";
  // Every target first: a refusal comes before any file is made.
  check_writable(table);
  for (const station_series& s : stations) check_writable(out / s.station.code / "series.txt");

  staged_files series;
  for (const station_series& s : stations) series.add(out / s.station.code / "series.txt", series_file_text(s));
  staged_files new_table;
  new_table.add(table, series_table_text(stations));
  if (new_table.changes_any()) warn_of_dropped_columns(table);

  if (series.replaces_any() && new_table.changes_any()) {
    std::error_code error;
    std::filesystem::remove(common::write_target(table), error);
    if (error) throw common::run_error("cannot remove the old table '" + table.string() + "': " + error.message());
  }
  series.commit();
  new_table.commit();
}

void print_series_summary(const std::vector<station_series>& stations) {
  for (const station_series& s : stations) {
    char first[32];
    char last[32];
    std::printf("%s %s: %zu values, %zu missing skipped, %.*s to %.*s", s.station.code.c_str(),
                common::shown_text(s.station.name).c_str(), s.values.size(), s.missing_skipped,
                static_cast<int>(format_hour(s.values.front().hours, first).size()), first,
                static_cast<int>(format_hour(s.values.back().hours, last).size()), last);
    if (s.dither_step) std::printf(", dithered by a step of %.6g", *s.dither_step);
    std::printf("\n");
  }
}

// ---- quantiles ----

struct table_station {
  std::string code;
  std::string lon, lat;  // as the table writes them
  std::filesystem::path series;
};

struct station_quantiles_summary {
  std::size_t values = 0;
  std::size_t cells = 0;
  std::size_t thin_cells = 0;   // with fewer values than --min-values
  std::size_t fewest = 0;       // values of the thinnest written cell
  std::size_t empty_cells = 0;  // not written
};

// The quantile file text: a record per calendar day and hour, 29 February
// right after 28 February, so that it serves leap years.
std::string quantile_file_text(const table_station& station, const std::vector<std::int32_t>& hours,
                               const climate::quantiles_of_hours& cells,
                               std::size_t min_values, station_quantiles_summary& summary) {
  std::string text;
  summary.fewest = SIZE_MAX;
  const common::quantile_file_station head{station.code, station.lon, station.lat};
  common::quantile_values record;
  for (std::int32_t month = 1; month <= 12; ++month) {
    for (std::int32_t day = 1; day <= common::days_in_month(2000, month); ++day) {
      const auto position = static_cast<std::size_t>(climate::day_position(month, day));
      for (const std::int32_t hour : hours) {
        const climate::cell_quantiles& cell = cells[static_cast<std::size_t>(hour)][position];
        if (cell.count == 0) {
          ++summary.empty_cells;
          continue;
        }
        ++summary.cells;
        if (cell.count < min_values) ++summary.thin_cells;
        summary.fewest = std::min(summary.fewest, cell.count);
        record.month = month;
        record.day = day;
        record.hour = hour;
        record.q = cell.q;
        common::append_quantile_record(text, head, record);
      }
    }
  }
  return text;
}

std::vector<std::int32_t> hours_present(const climate::values_by_hour& by_hour) {
  std::vector<std::int32_t> hours;
  for (std::int32_t h = 0; h < 24; ++h) {
    if (!by_hour[static_cast<std::size_t>(h)].empty()) hours.push_back(h);
  }
  return hours;
}

std::string hour_list(const std::vector<std::int32_t>& hours) {
  return common::joined(hours, ",", [](std::int32_t h) { return std::to_string(h); });
}

// The code names the station's folder and the position goes into every
// record of its quantile file.
void check_station_fields(const table_station& station, const std::string& where) {
  if (!common::station_code_kind(station.code)) {
    throw common::run_error(where + ": the code '" + common::shown_text(station.code) +
                            "' is neither digits nor three characters");
  }
  float degrees = 0.0f;
  for (const auto& [text, what] : {std::pair{station.lon, "longitude"}, {station.lat, "latitude"}}) {
    if (!read_float(text, degrees)) {
      throw common::run_error(where + ": the " + what + " '" + common::shown_text(text) +
                              "' is not a number of degrees");
    }
  }
}

void show_station(common::status_line& line, std::size_t done, std::size_t count, const std::string& code) {
  line.draw("[" + std::to_string(done + 1) + "/" + std::to_string(count) + "] station " + code);
}

// The warning on cells with few or no values, or empty.
std::string thin_cells_warning(const std::string& code, const station_quantiles_summary& summary,
                               std::size_t min_values) {
  if (summary.thin_cells == 0 && summary.empty_cells == 0) return {};
  std::string message = "station " + code + ":";
  if (summary.thin_cells > 0) {
    message += " " + std::to_string(summary.thin_cells) + " cells have fewer than " + std::to_string(min_values) +
               " values (the fewest " + std::to_string(summary.fewest) + ")";
  }
  if (summary.empty_cells > 0) {
    message += std::string(summary.thin_cells > 0 ? ";" : "") + " " + std::to_string(summary.empty_cells) +
               " cells have no value and are not written";
  }
  return message;
}

// Reference years without values leave the quantiles resting on fewer years
// than asked. Reference years spanning every year of the series give
// quantiles estimated from the very values that a check of the series then
// tests, which find them right by construction. (The years that sitenet
// checks are not known here; the series' years stand for them.) The
// warning on them, or empty.
std::string reference_years_warning(const std::string& code, const std::set<std::int32_t>& years,
                                    std::int32_t first_year, std::int32_t last_year) {
  const std::int32_t first = *years.begin();
  const std::int32_t last = *years.rbegin();
  const auto with_values = std::count_if(years.begin(), years.end(),
                                         [&](std::int32_t y) { return y >= first_year && y <= last_year; });
  const std::int32_t asked = last_year - first_year + 1;
  const bool gaps = with_values < asked;
  const bool whole_series = first_year <= first && last_year >= last;
  if (!gaps && !whole_series) return {};
  const auto span = [](std::int32_t a, std::int32_t b) { return std::to_string(a) + "-" + std::to_string(b); };
  const std::string reference = span(first_year, last_year);
  const std::string same_values = " span the whole series (" + span(first, last) +
                                  "): a check of it tests the values its quantiles came from";
  std::string message = "station " + code + ": ";
  if (gaps) {
    message += std::to_string(with_values) + " of the " + std::to_string(asked) + " reference years " + reference +
               " have values";
    message += whole_series ? " and" + same_values
                            : "; the series overlaps them in " +
                                  span(std::max(first, first_year), std::min(last, last_year));
  } else {
    message += "the reference years " + reference + same_values;
  }
  return message;
}

// The table without its quantile columns names the series alone, which a
// quantiles run does not change.
std::string table_of_series(text_table table) {
  for (const common::station_column column : quantile_columns) table.remove_column(common::column_name(column));
  return table.text();
}

}  // namespace

int run_series(const series_request& request) {
  std::optional<std::vector<station_meta>> stations;
  if (!request.meta.empty()) stations = read_station_meta(request.meta);
  csv_series read;
  if (request.netcdf.empty()) {
    if (!stations) throw common::run_error("a CSV table needs its station table (--meta META.tsv)");
    read = read_csv_series(request.csv, request.layout, *stations, request.meta, request.show_progress);
  } else {
    read.stations = read_netcdf_series(request.netcdf, request.variable, stations, request.meta);
  }
  std::vector<station_series> series = stations_with_values(read.stations);
  if (series.empty()) {
    throw common::run_error((request.netcdf.empty() ? request.csv : request.netcdf).string() +
                            ": no station has a value");
  }
  for (station_series& s : series) change_values(s, request.change);
  write_series_files(request.out, series);
  print_series_summary(series);
  return 0;
}

int run_quantiles(const quantiles_request& request) {
  text_table table = read_text_table(request.table);
  const text_table old_table = table;
  const std::filesystem::path folder = request.table.parent_path();
  using common::column_name;
  using common::station_column;
  const std::size_t code_column = table.column(column_name(station_column::code), request.table);
  const std::size_t lon_column = table.column(column_name(station_column::lon), request.table);
  const std::size_t lat_column = table.column(column_name(station_column::lat), request.table);
  const std::size_t series_column = table.column(column_name(station_column::series), request.table);
  const std::size_t quantiles_column = table.column_added(column_name(station_column::quantiles));
  const std::size_t reference_column = table.column_added(column_name(station_column::reference));
  const std::size_t window_column = table.column_added(column_name(station_column::window));
  const std::string reference = std::to_string(request.first_year) + "-" + std::to_string(request.last_year);
  const std::string relative_name = "/quantiles_" + reference + ".txt";

  // Every station and every target first: a refusal comes before any
  // computation or file.
  std::vector<std::pair<table_station, text_table::line*>> stations;
  std::map<std::string, std::size_t> line_of_code;
  for (text_table::line& l : table.lines) {
    if (!l.comment.empty()) continue;
    table_station station{l.fields[code_column], l.fields[lon_column], l.fields[lat_column],
                          folder / l.fields[series_column]};
    const std::string where = request.table.string() + ", line " + std::to_string(l.number);
    check_station_fields(station, where);
    // Two lines of one code would write one quantile file twice.
    if (const auto [at, added] = line_of_code.emplace(station.code, l.number); !added) {
      throw common::run_error(where + ": the code '" + station.code + "' is given twice (also on line " +
                              std::to_string(at->second) + ")");
    }
    stations.emplace_back(std::move(station), &l);
  }
  check_writable(request.table);
  for (const auto& [station, l] : stations) check_writable(folder / (station.code + relative_name));

  staged_files quantile_files;
  std::string summaries;
  std::vector<std::string> warnings;
  std::size_t done = 0;
  common::status_line progress(request.show_progress);
  for (auto& [station, l] : stations) {
    show_station(progress, done, stations.size(), station.code);
    const climate::reference_values read =
        climate::read_reference_values(station.series, request.first_year, request.last_year);
    const climate::values_by_hour& by_hour = read.by_hour;
    const std::vector<std::int32_t> hours = request.hours.empty() ? hours_present(by_hour) : request.hours;
    if (hours_present(by_hour).empty()) {
      throw common::run_error("station " + station.code + ": no value in the reference years " + reference + " of " +
                              station.series.string());
    }
    station_quantiles_summary summary;
    for (const std::int32_t hour : hours) summary.values += by_hour[static_cast<std::size_t>(hour)].size();
    const climate::quantiles_of_hours cells =
        climate::quantiles_by_hour(station.code, by_hour, hours, request.window, reference);
    const std::string relative = station.code + relative_name;
    quantile_files.add(folder / relative, quantile_file_text(station, hours, cells, request.min_values, summary));

    progress.clear();
    // Said once the files are in place: a run that fails says only why.
    warnings.push_back(reference_years_warning(station.code, read.years, request.first_year, request.last_year));
    warnings.push_back(thin_cells_warning(station.code, summary, request.min_values));
    summaries += station.code + ": " + std::to_string(summary.cells) + " cells of hours " + hour_list(hours) +
                 " from " + std::to_string(summary.values) + " values of " + reference + ", window ±" +
                 std::to_string(request.window) + " days\n";
    l->fields[quantiles_column] = relative;
    l->fields[reference_column] = reference;
    l->fields[window_column] = std::to_string(request.window);
    ++done;
  }

  // A rename that fails once the files are staged (rare: each temporary is
  // beside its target) leaves some quantile files new and the others old.
  // The table must never name a quantile file with a reference or window it
  // was not made with: so before the first quantile file that replaces one is
  // moved, the table loses its quantile columns (it then names the series
  // alone, which stay as they are), and the new table comes last. A run
  // refused or failing before the moves changes no file. (The new table is
  // staged after that step, whose temporary file has the same name.)
  const std::string new_text = table.text();
  const bool table_changes = !holds_text(request.table, new_text);
  if (quantile_files.replaces_any() && table_changes &&
      std::find(old_table.header.begin(), old_table.header.end(),
                common::column_name(common::station_column::quantiles)) != old_table.header.end()) {
    common::write_whole_file(request.table, table_of_series(old_table));
  }
  staged_files new_table;
  new_table.add(request.table, new_text);
  quantile_files.commit();
  new_table.commit();
  for (const std::string& warning : warnings) {
    if (!warning.empty()) common::report_warning(program, warning);
  }
  std::fputs(summaries.c_str(), stdout);
  return 0;
}

}  // namespace siteprep
