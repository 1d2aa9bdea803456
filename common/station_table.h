// The table of stations of a network (stations.tsv): tab-separated, a
// header line naming the columns, a line per station naming its code, its
// input files and what siteprep knows of it. siteprep writes it, sitenet
// reads it; the columns are named here alone.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The columns a table may have; every table has the first three.
enum class station_column { code, series, quantiles, bootstrap, name, lon, lat, reference, window, group };
inline constexpr std::array all_station_columns{
    station_column::code, station_column::series,    station_column::quantiles,
    station_column::bootstrap, station_column::name, station_column::lon,
    station_column::lat,  station_column::reference, station_column::window,
    station_column::group};
inline constexpr std::size_t required_station_columns = 3;

// The column's name in the header: "code", "series", ...
std::string_view column_name(station_column column);

// "code, series, quantiles and optionally bootstrap, name, lon, lat,
// reference, window and group": the columns as messages and --help list them; with
// `required_only`, "code, series and quantiles".
std::string station_columns_text(bool required_only = false);

struct station_row {
  std::string code;  // digits: an integer code; three other characters: a character code
  bool code_in_char = false;
  std::filesystem::path series;     // time series file (sitebins infile)
  std::filesystem::path quantiles;  // quantile file
  std::filesystem::path bootstrap;  // bootstrap MSD file; empty: siteboot makes one
  // The optional columns that siteprep writes, as the table gives them (empty
  // when it has no such column): the station's name, position, and the
  // reference years and window of days of its quantiles.
  std::string name, lon, lat, reference, window;
  // The user's: stations of one group (whose yearly offsets persist alike)
  // have the rho of their offsets estimated apart from the others'.
  std::string group;
  int line = 0;  // line of the table, for messages
};

// sitepool keeps at most this many stations of one code kind.
inline constexpr std::size_t max_stations_per_kind = 10000;

// "integer" or "character".
const char* code_kind_name(bool code_in_char);

// A check of one station that its reader adds; `where` names the table and
// line. It throws run_error to refuse the table.
using station_check = std::function<void(const station_row& station, const std::string& where)>;

// Reads the table's whole text (byte order mark and all), as read from
// `table`, which names it in messages and whose folder the paths are taken
// from; they are returned absolute. The columns come in any order. Lines
// beginning with '#' and blank lines are passed over. Throws run_error naming
// the table and line for a missing or unknown column, a line with the wrong
// number of fields, a code that is neither digits nor three characters, a
// station without series or quantiles file, what `check` refuses, a code
// given twice, and a network of more stations of one code kind than sitepool
// pools. Integer codes are one station when their numbers are equal ("10147"
// and "010147"). UTF-16 is refused.
std::vector<station_row> read_station_table_text(std::string_view text, const std::filesystem::path& table,
                                                 const station_check& check = {});

// The table of `rows` with these columns, in this order: a header line and a
// line per row, paths as the rows hold them (relative to the table's folder,
// as siteprep writes them).
std::string station_table_text(std::span<const station_column> columns, const std::vector<station_row>& rows);

}  // namespace common
