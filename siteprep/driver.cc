#include "siteprep/driver.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdint>

#include "common/calendar.h"
#include "common/run_error.h"
#include "common/station.h"
#include "common/text_fields.h"
#include "common/whole_file.h"
#include "siteprep/csv_reader.h"
#include "siteprep/iso_time.h"
#include "siteprep/netcdf_series.h"
#include "siteprep/seasonal_quantiles.h"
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
      common::report_warning(program, "station '" + s.station.name + "' (code " + s.station.code + ") has no value" +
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
  if (!std::filesystem::exists(table)) return;
  std::vector<std::string> dropped;
  try {
    for (const std::string& column : read_text_table(table).header) {
      if (column != "code" && column != "name" && column != "lon" && column != "lat" && column != "series") {
        dropped.push_back(column);
      }
    }
  } catch (const common::run_error&) {
    return;  // not a table of ours: it is replaced as it is
  }
  if (dropped.empty()) return;
  std::string names;
  for (const std::string& column : dropped) names += (names.empty() ? "" : ", ") + column;
  common::report_warning(program, table.string() + " is written anew without its columns " + names +
                                      "; run siteprep quantiles again for the new series");
}

void write_series_files(const std::filesystem::path& out, const std::vector<station_series>& stations) {
  warn_of_dropped_columns(out / "stations.tsv");
  for (const station_series& s : stations) {
    const std::filesystem::path folder = out / s.station.code;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw common::run_error("cannot create the folder '" + folder.string() + "': " + error.message());
    common::write_whole_file(folder / "series.txt", series_file_text(s));
  }
  common::write_whole_file(out / "stations.tsv", series_table_text(stations));
}

void print_series_summary(const std::vector<station_series>& stations) {
  for (const station_series& s : stations) {
    char first[32];
    char last[32];
    std::printf("%s %s: %zu values, %zu missing skipped, %.*s to %.*s", s.station.code.c_str(),
                s.station.name.c_str(), s.values.size(), s.missing_skipped,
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

// The values of the reference years by hour of the day.
using values_by_hour = std::array<std::vector<day_value>, 24>;

values_by_hour read_reference_values(const std::filesystem::path& file, std::int32_t first_year,
                                     std::int32_t last_year) {
  const std::string text = common::read_needed_file(file);
  values_by_hour by_hour;
  common::for_each_line(text, [&](std::size_t line, std::string_view row) {
    row = trim(row);
    if (row.empty()) return;
    std::int32_t fields[4];
    float value = 0.0f;
    const char* p = row.data();
    const char* const row_end = row.data() + row.size();
    bool ok = true;
    for (std::int32_t& field : fields) {
      while (p < row_end && (*p == ' ' || *p == '\t')) ++p;
      const auto [next, error] = std::from_chars(p, row_end, field);
      ok = ok && error == std::errc();
      p = next;
    }
    while (p < row_end && (*p == ' ' || *p == '\t')) ++p;
    if (ok) ok = read_float(trim(std::string_view(p, static_cast<std::size_t>(row_end - p))), value);
    const common::date_hour t{fields[0], fields[1], fields[2], fields[3]};
    if (!ok || !is_valid_date_hour(t)) {
      throw common::run_error(file.string() + ", line " + std::to_string(line) +
                              ": not a record 'year month day hour value' of a real date and hour 0-23");
    }
    if (t.year < first_year || t.year > last_year || reaches_missing_code(value)) return;
    by_hour[static_cast<std::size_t>(t.hour)].push_back({day_position(t.month, t.day), value});
  });
  return by_hour;
}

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
                               const std::array<std::vector<cell_quantiles>, 24>& cells, std::size_t min_values,
                               station_quantiles_summary& summary) {
  std::string text;
  summary.fewest = SIZE_MAX;
  const std::string head = station.code + ' ' + station.lon + ' ' + station.lat + ' ';
  char buffer[32];
  for (std::int32_t month = 1; month <= 12; ++month) {
    for (std::int32_t day = 1; day <= common::days_in_month(2000, month); ++day) {
      const auto position = static_cast<std::size_t>(day_position(month, day));
      for (const std::int32_t hour : hours) {
        const cell_quantiles& cell = cells[static_cast<std::size_t>(hour)][position];
        if (cell.count == 0) {
          ++summary.empty_cells;
          continue;
        }
        ++summary.cells;
        if (cell.count < min_values) ++summary.thin_cells;
        summary.fewest = std::min(summary.fewest, cell.count);
        text += head + std::to_string(month) + ' ' + std::to_string(day) + ' ' + std::to_string(hour);
        for (const float q : cell.q) {
          text += ' ';
          text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, q).ptr);
        }
        text += '\n';
      }
    }
  }
  return text;
}

std::vector<std::int32_t> hours_present(const values_by_hour& by_hour) {
  std::vector<std::int32_t> hours;
  for (std::int32_t h = 0; h < 24; ++h) {
    if (!by_hour[static_cast<std::size_t>(h)].empty()) hours.push_back(h);
  }
  return hours;
}

std::string hour_list(const std::vector<std::int32_t>& hours) {
  std::string list;
  for (const std::int32_t h : hours) list += (list.empty() ? "" : ",") + std::to_string(h);
  return list;
}

// The code names the station's folder and the position goes into every
// record of its quantile file.
void check_station_fields(const table_station& station, const std::string& where) {
  if (!common::station_code_kind(station.code)) {
    throw common::run_error(where + ": the code '" + station.code + "' is neither digits nor three characters");
  }
  float degrees = 0.0f;
  for (const auto& [text, what] : {std::pair{station.lon, "longitude"}, {station.lat, "latitude"}}) {
    if (!read_float(text, degrees)) {
      throw common::run_error(where + ": the " + what + " '" + text + "' is not a number of degrees");
    }
  }
}

void show_station(std::size_t done, std::size_t count, const std::string& code) {
  std::fprintf(stderr, "\r[%zu/%zu] station %s", done + 1, count, code.c_str());
  std::fflush(stderr);
}

// The cells of each hour; an hour without values has none. Throws run_error
// naming the station and hour when its values do not determine the seasonal mean.
std::array<std::vector<cell_quantiles>, 24> quantiles_by_hour(const std::string& code, const values_by_hour& by_hour,
                                                             const std::vector<std::int32_t>& hours,
                                                             std::int32_t window, const std::string& reference,
                                                             station_quantiles_summary& summary) {
  std::array<std::vector<cell_quantiles>, 24> cells;
  for (const std::int32_t hour : hours) {
    const std::vector<day_value>& values = by_hour[static_cast<std::size_t>(hour)];
    summary.values += values.size();
    std::optional<std::vector<cell_quantiles>> quantiles = hour_quantiles(values, window);
    if (!quantiles && !values.empty()) {
      throw common::run_error("station " + code + ", hour " + std::to_string(hour) + ": the " +
                              std::to_string(values.size()) + " values of " + reference +
                              " cover too few days of the year to fit the seasonal mean");
    }
    cells[static_cast<std::size_t>(hour)] = quantiles ? std::move(*quantiles) : std::vector<cell_quantiles>(days_per_year);
  }
  return cells;
}

void warn_of_thin_cells(const std::string& code, const station_quantiles_summary& summary, std::size_t min_values) {
  if (summary.thin_cells == 0 && summary.empty_cells == 0) return;
  std::string message = "station " + code + ":";
  if (summary.thin_cells > 0) {
    message += " " + std::to_string(summary.thin_cells) + " cells have fewer than " + std::to_string(min_values) +
               " values (the fewest " + std::to_string(summary.fewest) + ")";
  }
  if (summary.empty_cells > 0) {
    message += std::string(summary.thin_cells > 0 ? ";" : "") + " " + std::to_string(summary.empty_cells) +
               " cells have no value and are not written";
  }
  common::report_warning(program, message);
}

}  // namespace

int run_series(const series_request& request) {
  std::optional<std::vector<station_meta>> stations;
  if (!request.meta.empty()) stations = read_station_meta(request.meta);
  csv_series read;
  if (request.netcdf.empty()) {
    read = read_csv_series(request.csv, request.layout, *stations, request.meta, request.show_progress);
  } else {
    read.stations = read_netcdf_series(request.netcdf, request.variable, stations, request.meta);
  }
  std::vector<station_series> series = stations_with_values(read.stations);
  if (series.empty()) {
    throw common::run_error((request.netcdf.empty() ? request.csv : request.netcdf).string() + ": no station has a value");
  }
  for (station_series& s : series) change_values(s, request.change);
  write_series_files(request.out, series);
  print_series_summary(series);
  return 0;
}

int run_quantiles(const quantiles_request& request) {
  text_table table = read_text_table(request.table);
  const std::filesystem::path folder = request.table.parent_path();
  const std::size_t code_column = table.column("code", request.table);
  const std::size_t lon_column = table.column("lon", request.table);
  const std::size_t lat_column = table.column("lat", request.table);
  const std::size_t series_column = table.column("series", request.table);
  const std::size_t quantiles_column = table.column_added("quantiles");
  const std::size_t reference_column = table.column_added("reference");
  const std::size_t window_column = table.column_added("window");
  const std::string reference = std::to_string(request.first_year) + "-" + std::to_string(request.last_year);

  std::size_t station_count = 0;
  for (const text_table::line& l : table.lines) station_count += l.comment.empty() ? 1 : 0;
  std::size_t done = 0;
  for (text_table::line& l : table.lines) {
    if (!l.comment.empty()) continue;
    const table_station station{l.fields[code_column], l.fields[lon_column], l.fields[lat_column],
                                folder / l.fields[series_column]};
    check_station_fields(station, request.table.string() + ", line " + std::to_string(l.number));
    if (request.show_progress) show_station(done, station_count, station.code);

    const values_by_hour by_hour = read_reference_values(station.series, request.first_year, request.last_year);
    const std::vector<std::int32_t> hours = request.hours.empty() ? hours_present(by_hour) : request.hours;
    if (hours_present(by_hour).empty()) {
      throw common::run_error("station " + station.code + ": no value in the reference years " + reference + " of " +
                              station.series.string());
    }
    station_quantiles_summary summary;
    const std::array<std::vector<cell_quantiles>, 24> cells =
        quantiles_by_hour(station.code, by_hour, hours, request.window, reference, summary);
    const std::string relative = station.code + "/quantiles_" + reference + ".txt";
    common::write_whole_file(folder / relative, quantile_file_text(station, hours, cells, request.min_values, summary));

    if (request.show_progress) std::fprintf(stderr, "\r\033[K");
    warn_of_thin_cells(station.code, summary, request.min_values);
    std::printf("%s: %zu cells of hours %s from %zu values of %s, window ±%d days\n", station.code.c_str(),
                summary.cells, hour_list(hours).c_str(), summary.values, reference.c_str(), request.window);
    l.fields[quantiles_column] = relative;
    l.fields[reference_column] = reference;
    l.fields[window_column] = std::to_string(request.window);
    ++done;
  }
  common::write_whole_file(request.table, table.text());
  return 0;
}

}  // namespace siteprep
