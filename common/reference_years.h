// The reference years of a station's quantiles (siteprep quantiles estimates
// them, siteboot simulates them) and the window of days around each calendar
// day whose anomalies enter a day's quantiles.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace common {

// The window of ±days used unless one is given, and the widest: half of a
// 365-day year each way covers the whole year.
inline constexpr std::int32_t preset_reference_window = 15;
inline constexpr std::int32_t max_reference_window = 365 / 2;

struct year_range {
  std::int32_t first = 0;
  std::int32_t last = 0;
};

// The years of "Y1-Y2" (whole numbers, Y1 <= Y2; Y1 may be negative, the
// first '-' after it parts the two); nullopt for any other text.
std::optional<year_range> read_year_range(std::string_view text);

}  // namespace common
