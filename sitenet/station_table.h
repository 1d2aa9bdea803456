// The table of stations of a network: one line per station naming its code
// and its input files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "siteboot/options.h"

namespace sitenet {

struct station_entry {
  std::string code;  // digits: an integer code; three other characters: a character code
  bool code_in_char = false;
  std::filesystem::path series;     // time series file (sitebins infile)
  std::filesystem::path quantiles;  // quantile file
  std::filesystem::path bootstrap;  // bootstrap MSD file; empty: siteboot makes one
  // The optional columns that siteprep writes, as the table gives them (empty
  // when it has no such column): the station's name, position, and the
  // reference years and window of days of its quantiles.
  std::string name, lon, lat, reference, window;
  int line = 0;                     // line of the table, for messages
};

// sitepool keeps at most this many stations of one code kind.
inline constexpr std::size_t max_stations_per_kind = 10000;

// Reads a tab-separated table whose header line names the columns code,
// series, quantiles and optionally bootstrap, name, lon, lat, reference and
// window, in any order. Lines beginning
// with '#' and blank lines are passed over. Paths are taken relative to the
// table's folder and returned absolute. Throws run_error naming the table and
// line for a missing or unknown column, a line with the wrong number of
// fields, a code that is neither digits nor three characters, a code given
// twice, and a network of more stations of one code kind than sitepool pools.
// Integer codes are one station when their numbers are equal ("10147" and
// "010147"). The table is read whole first: a FIFO or a device is refused,
// a UTF-8 byte order mark passed over and UTF-16 refused.
std::vector<station_entry> read_station_table(const std::filesystem::path& table);

// The same from the table's whole text (byte order mark and all), as read
// from `table`, which names it in messages and whose folder the paths are
// taken from.
std::vector<station_entry> read_station_table_text(std::string_view text, const std::filesystem::path& table);

// "integer" or "character".
const char* code_kind_name(bool code_in_char);

// The reference years and window of the station's quantiles (its reference
// and window columns), which its bootstrap samples simulate; nullopt without
// them. Throws common::run_error naming a column that holds no such period.
std::optional<siteboot::reference_period> reference_of(const station_entry& s);

}  // namespace sitenet
