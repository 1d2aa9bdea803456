// The stations of the example data set: where they are, which years they
// cover, their climate, and how their quantile files misdescribe them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace examples {

// Slots of the six-hourly values: 00, 06, 12 and 18 UTC.
constexpr std::array<std::int32_t, 4> example_hours{0, 6, 12, 18};

struct example_station {
  std::string_view code;  // digits (integer code) or three letters
  bool code_in_char;
  float lon, lat;
  std::int32_t first_year, last_year;                               // the date window of the sitebins run
  std::int32_t data_end_year;                                       // the series goes on past the window up to here
  double annual_mean, seasonal_amplitude, daily_amplitude, spread;  // degrees Celsius
  // The quantile file's error at each slot: a shift of all quantiles in units
  // of the spread (positive: quantiles too high, values rank low) and a scale
  // of their spread (below 1: too narrow, values pile up in the outer bins).
  std::array<double, 4> quantile_shift;
  std::array<double, 4> quantile_scale;
  double missing_share;  // share of values written as the missing-value code
  std::string_view what_to_expect;
};

// The whole example network.
std::span<const example_station> example_stations();

}  // namespace examples
