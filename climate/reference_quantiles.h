// From a station's series file to the quantiles of its reference years, as
// siteprep quantiles writes them and as sitenet checks a quantile file
// against them: the values of the reference years by hour, then the seasonal
// quantiles (seasonal_quantiles.h) of each calendar day of each hour.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "climate/seasonal_quantiles.h"

namespace climate {

// The values of the reference years by hour of the day.
using values_by_hour = std::array<std::vector<day_value>, 24>;

struct reference_values {
  values_by_hour by_hour;
  std::set<std::int32_t> years;  // of the whole series, with a value
};

// Reads the series file ("year month day hour value" lines, blank lines
// allowed) and keeps the values of first_year to last_year; a value that
// reaches the missing-value code is left out. Throws common::run_error naming
// the file and line of a line that is no such record of a real date.
reference_values read_reference_values(const std::filesystem::path& series, std::int32_t first_year,
                                       std::int32_t last_year);

// The cells of each of `hours` (365 day positions, each empty for an hour
// without values); the other hours have none. Throws common::run_error naming the station and
// hour when its values do not determine the seasonal mean; `reference` names
// the years in that message.
using quantiles_of_hours = std::array<std::vector<cell_quantiles>, 24>;
quantiles_of_hours quantiles_by_hour(const std::string& code, const values_by_hour& by_hour,
                                     const std::vector<std::int32_t>& hours, std::int32_t window,
                                     const std::string& reference);

}  // namespace climate
