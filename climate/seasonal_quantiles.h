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
#include <span>
#include <vector>

#include "common/domain.h"

namespace climate {

inline constexpr std::int32_t days_per_year = 365;
inline constexpr std::int32_t harmonics = 3;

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

// The same fit from the sums and numbers of the values at each day position.
std::optional<seasonal_fit> fit_seasonal_sums(const std::array<double, days_per_year>& sum,
                                              const std::array<double, days_per_year>& count);

double seasonal_mean(const seasonal_fit& fit, std::int32_t position);

// Where the 1st to 99th percentiles of type 6 of n values (at least one) lie
// among them: the k-th of n at probability k/(n+1), linear between, the
// smallest and largest value beyond them. Each is `above` of the way from the
// order statistic `lower` to `upper` (from 0; the same one beyond the ends).
struct weibull_position {
  std::size_t lower, upper;
  double above;
};
using weibull_positions = std::array<weibull_position, common::n_quantiles>;
weibull_positions weibull_positions_of(std::size_t n);

// The percentiles at those positions, the i-th smallest value (from 0) given
// by order_statistic(i).
template <typename OrderStatistic>
std::array<double, common::n_quantiles> weibull_percentiles_at(const weibull_positions& positions,
                                                               OrderStatistic&& order_statistic) {
  std::array<double, common::n_quantiles> q{};
  for (std::size_t k = 0; k < q.size(); ++k) {
    const weibull_position& p = positions[k];
    if (p.lower == p.upper) {
      q[k] = order_statistic(p.lower);
    } else {
      const double lower = order_statistic(p.lower);
      const double upper = order_statistic(p.upper);
      q[k] = lower + p.above * (upper - lower);
    }
  }
  return q;
}

// The percentiles of type 6 of the ascending values (at least one).
std::array<double, common::n_quantiles> weibull_percentiles(const std::vector<double>& sorted);

// The percentiles of type 6 of the values counted in fine cells, at the
// positions of their number:
// counts[c] values in [low + c·width, low + (c + 1)·width), each cell's values
// taken as spread evenly across it. Off from the exact percentiles by less
// than one cell's width; for many cells of many values, a sliding count
// replaces a sort per cell.
std::array<double, common::n_quantiles> counted_weibull_percentiles(std::span<const std::int32_t> counts,
                                                                    const weibull_positions& positions, double low,
                                                                    double width);

struct cell_quantiles {
  std::size_t count = 0;  // the values in the window; 0: the cell has no quantiles
  std::array<float, common::n_quantiles> q{};
};

// The quantiles of each of the 365 day positions for the values of one hour:
// the seasonal mean of the day plus the percentiles of the anomalies within
// ±window days of it, the window wrapping round the year. None when the
// seasonal mean cannot be fitted.
std::optional<std::vector<cell_quantiles>> hour_quantiles(const std::vector<day_value>& values, std::int32_t window);

}  // namespace climate
