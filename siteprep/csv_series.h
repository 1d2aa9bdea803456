// The series of a user's CSV table: one row per station and time, the value
// in one column.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "siteprep/station_meta.h"
#include "siteprep/station_series.h"

namespace siteprep {

struct csv_layout {
  char delimiter = ',';
  char decimal = '.';
  std::string value_column;
  std::optional<std::string> station_column;  // none: the table holds one station
  std::string time_column = "time";           // ISO 8601 dates or date-times
  // Separate columns of the date and hour instead of the time column.
  std::optional<std::string> year_column, month_column, day_column, hour_column;
  std::int32_t date_hour = 0;  // the hour of a date without one
  // Missing values: the texts that pandas reads as missing, so that a series
  // holds what pandas sees in the table; --missing adds more.
  std::vector<std::string> missing = {"",     "NA",      "NaN",  "nan",  "null",     "N/A",      "n/a",
                                      "NULL", "None",    "<NA>", "#N/A", "#N/A N/A", "#NA",      "-NaN",
                                      "-nan", "1.#IND",  "-1.#IND", "1.#QNAN", "-1.#QNAN"};
};

struct csv_series {
  // The CSV file's bytes, which the values' texts point into; held apart so
  // that they stay in place when the result moves (a short string would move
  // its bytes with it).
  std::unique_ptr<const std::string> text;
  std::vector<station_series> stations;  // in the order of META.tsv
};

// Reads the CSV file into one series per station of `stations`, each in time
// order. A missing value is counted and skipped. Throws run_error naming the
// file and line (and the column or station) for a column the header does
// not hold (listing the header), a row of the wrong number of fields, a time
// or date that cannot be read or lies outside the years 1 to 9999, a value
// that is not a number, a station not in META.tsv, and two rows of one
// station and time with different values; and for UTF-16 or UTF-32 text.
// `show_progress`: a status line on standard error while reading.
// `meta` names the stations' table in messages.
csv_series read_csv_series(const std::filesystem::path& file, const csv_layout& layout,
                           const std::vector<station_meta>& stations, const std::filesystem::path& meta,
                           bool show_progress);

// Reads `text`, the bytes of the CSV file `file`, as read_csv_series does.
csv_series read_csv_text(std::string text, const std::filesystem::path& file, const csv_layout& layout,
                         const std::vector<station_meta>& stations, const std::filesystem::path& meta,
                         bool show_progress);

}  // namespace siteprep
