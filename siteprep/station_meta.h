// The stations a user's table holds: META.tsv names each by the text the data
// file uses for it and gives its code and position.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace siteprep {

struct station_meta {
  std::string name;  // the station's text in the station column, or its identifier in a NetCDF file
  std::string code;  // digits: an integer code; three other characters: a character code
  bool code_in_char = false;
  float lon = 0.0f;
  float lat = 0.0f;
  std::size_t line = 0;  // of META.tsv, for messages; 0 when the station comes from elsewhere
};

// The number that seeds a station's random stream: an integer code itself,
// a character code its three bytes above all integer codes.
std::uint64_t code_number(const station_meta& station);

// Reads META.tsv: tab-separated, a header naming the columns name, code, lon
// and lat in any order, other columns (an elevation, a WMO number) passed
// over with a warning naming them; '#' starts a comment line. Throws
// run_error naming the file and line for a missing column or one named
// twice, a bad code, a longitude or latitude that is not a number of
// degrees, and a name or code given twice (integer codes by their number:
// 010147 is 10147).
std::vector<station_meta> read_station_meta(const std::filesystem::path& file);

// What META.tsv holds: its stations and the header's columns that are not used.
struct station_meta_table {
  std::vector<station_meta> stations;
  std::vector<std::string> unused_columns;
};

// Reads the text of META.tsv as read_station_meta does, without warning;
// `file` names it in messages.
station_meta_table read_station_meta_text(std::string_view text, const std::filesystem::path& file);

// Fields of a tab-separated line, blanks at either end of each removed.
std::vector<std::string_view> split_tabs(std::string_view line);

// Reads a float from the whole of `text` (a leading '+' allowed); false when
// it is not a finite number.
bool read_float(std::string_view text, float& value);

}  // namespace siteprep
