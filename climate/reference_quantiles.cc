/*
 * Reads a station's series text into values grouped by hour of the day, then turns the group of
 * each requested hour into quantile cells through hour_quantiles. The array of 24 vectors, indexed
 * by hour, is what passes from the first step to the second. A bad row, or an hour whose values
 * allow no seasonal fit, ends in a run_error that names the place.
 */
#include "climate/reference_quantiles.h"

#include <optional>
#include <string_view>

#include "common/calendar.h"
#include "common/run_error.h"
#include "common/series_file.h"
#include "common/text_fields.h"

namespace climate {

reference_values read_reference_values(const std::filesystem::path& series, std::int32_t first_year,
                                       std::int32_t last_year) {
  const std::string text = common::read_needed_file(series);
  reference_values read;
  common::for_each_line(text, [&](std::size_t line, std::string_view row) {
    if (row.find_first_not_of(" \t") == std::string_view::npos) return;
    common::date_hour t;
    float value = 0.0f;
    if (!common::read_series_line(row, t, value) || !common::is_valid_date_hour(t)) {
      throw common::run_error(series.string() + ", line " + std::to_string(line) +
                              ": not a record 'year month day hour value' of a real date and hour 0-23");
    }
    if (common::reaches_missing_code(value)) return;
    // The year is recorded before the range test, so years outside first_year to last_year count
    // too, but a year with nothing except missing values does not.
    read.years.insert(t.year);
    if (t.year < first_year || t.year > last_year) return;
    read.by_hour[static_cast<std::size_t>(t.hour)].push_back({day_position(t.month, t.day), value});
  });
  return read;
}

quantiles_of_hours quantiles_by_hour(const std::string& code, const values_by_hour& by_hour,
                                     const std::vector<std::int32_t>& hours, std::int32_t window,
                                     const std::string& reference) {
  quantiles_of_hours cells;
  for (const std::int32_t hour : hours) {
    const std::vector<day_value>& values = by_hour[static_cast<std::size_t>(hour)];
    std::optional<std::vector<cell_quantiles>> quantiles = hour_quantiles(values, window);
    // An hour without values yields no fit either, but that is allowed: it gets 365 cells of count
    // 0 below.
    if (!quantiles && !values.empty()) {
      throw common::run_error("station " + code + ", hour " + std::to_string(hour) + ": the " +
                              std::to_string(values.size()) + " values of " + reference +
                              " cover too few days of the year to fit the seasonal mean");
    }
    cells[static_cast<std::size_t>(hour)] =
        quantiles ? std::move(*quantiles) : std::vector<cell_quantiles>(days_per_year);
  }
  return cells;
}

}  // namespace climate
