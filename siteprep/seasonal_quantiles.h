// The quantiles of each calendar day and hour from a station's reference
// values: a smooth seasonal mean per hour (the mean and the first three annual
// harmonics, fitted by least squares), the anomalies from it within a window
// of days around the day, and their percentiles of type 6 (Weibull) added to
// the day's mean. A window of raw values would widen every quantile by the
// seasonal change across the window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/domain.h"

namespace siteprep {

inline constexpr std::int32_t days_per_year = 365;
inline constexpr std::int32_t harmonics = 3;
// The widest window: ±182 days covers the whole year.
inline constexpr std::int32_t max_window = days_per_year / 2;

// The place of a date on a 365-day year: 0 for 1 January to 364 for 31
// December; 29 February shares 28 February's place (58).
std::int32_t day_position(std::int32_t month, std::int32_t day);

struct day_value {
  std::int32_t position;  // day_position of the value's date
  float value;
};

// The mean, then the cosine and sine coefficients of the harmonics 1 to 3 of
// the day position (angle 2π·k·position/365).
using seasonal_fit = std::array<double, 1 + 2 * harmonics>;

// The least-squares fit to the values; none when they do not determine it
// (fewer than 7 values, or too few distinct days).
std::optional<seasonal_fit> fit_seasonal_mean(const std::vector<day_value>& values);

double seasonal_mean(const seasonal_fit& fit, std::int32_t position);

// The 1st to 99th percentiles of type 6 of the ascending values (at least
// one): the k-th of n at probability k/(n+1), linear between, the smallest
// and largest value beyond them.
std::array<double, common::n_quantiles> weibull_percentiles(const std::vector<double>& sorted);

struct cell_quantiles {
  std::size_t count = 0;  // the values in the window; 0: the cell has no quantiles
  std::array<float, common::n_quantiles> q{};
};

// The quantiles of each of the 365 day positions for the values of one hour:
// the seasonal mean of the day plus the percentiles of the anomalies within
// ±window days of it, the window wrapping round the year. None when the
// seasonal mean cannot be fitted.
std::optional<std::vector<cell_quantiles>> hour_quantiles(const std::vector<day_value>& values, std::int32_t window);

}  // namespace siteprep
