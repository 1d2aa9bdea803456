// DIR/stations.tsv: the station table that siteprep writes and sitenet reads,
// tab-separated with a header line; paths relative to the table's folder.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/station_table.h"
#include "siteprep/station_series.h"

namespace siteprep {

// The columns that siteprep series writes, and those that siteprep
// quantiles adds to them (a user's own columns are kept beside them).
inline constexpr std::array series_columns{common::station_column::code, common::station_column::name,
                                           common::station_column::lon, common::station_column::lat,
                                           common::station_column::series};
inline constexpr std::array quantile_columns{common::station_column::quantiles, common::station_column::reference,
                                             common::station_column::window};

// The table of siteprep series: the series columns, a line per station, its
// series "<code>/series.txt".
std::string series_table_text(const std::vector<station_series>& stations);

// A table read as text: its header and rows of fields, comment lines kept.
struct text_table {
  std::vector<std::string> preamble;  // comment lines before the header
  std::vector<std::string> header;
  struct line {
    std::string comment;  // a line beginning with '#' or blank: kept as it is
    std::vector<std::string> fields;
    std::size_t number = 0;
  };
  std::vector<line> lines;

  // The column's index; throws run_error naming `file` when there is none.
  std::size_t column(std::string_view name, const std::filesystem::path& file) const;
  // The column's index, added at the end (with empty fields) when missing.
  std::size_t column_added(std::string_view name);
  // Removes the column, when there is one.
  void remove_column(std::string_view name);
  std::string text() const;
};

// Reads a tab-separated table, past a UTF-8 byte order mark (a table saved by
// a spreadsheet); throws run_error naming the file, and the line, for a file
// that is not a regular one, UTF-16 text, a line of the wrong number of
// fields or a table without a header.
text_table read_text_table(const std::filesystem::path& file);

}  // namespace siteprep
