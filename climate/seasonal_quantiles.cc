/*
 * Turns the values of one hour into percentiles for each of 365 day positions. hour_quantiles fits
 * a seasonal mean by least squares, subtracts it, slides a sorted window of anomalies round the
 * year and adds the day's mean back to the window's percentiles. The percentile code is split in
 * two: weibull_positions_of works out which ranks to read from the number of values alone, and the
 * ranks are then looked up either in a sorted vector or in a histogram of counts.
 */
#include "climate/seasonal_quantiles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/calendar.h"

namespace climate {
namespace {

constexpr std::size_t n_terms = 1 + 2 * harmonics;

// The terms of the seasonal mean at a day position.
std::array<double, n_terms> seasonal_terms(std::int32_t position) {
  // Slot 0 is the constant, and harmonic k fills slots 2k - 1 (cosine) and 2k (sine). The
  // coefficients of a seasonal_fit follow this order, since fitting and evaluating both take their
  // terms from here.
  std::array<double, n_terms> terms{};
  terms[0] = 1.0;
  for (std::int32_t k = 1; k <= harmonics; ++k) {
    const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) * static_cast<double>(position) /
                         static_cast<double>(days_per_year);
    terms[static_cast<std::size_t>(2 * k - 1)] = std::cos(angle);
    terms[static_cast<std::size_t>(2 * k)] = std::sin(angle);
  }
  return terms;
}

}  // namespace

// 2001 is not a leap year, so the day is capped at 28 in February: 29 February becomes day 59 of
// the year, position 58, and 1 March has position 59 in every year.
std::int32_t day_position(std::int32_t month, std::int32_t day) {
  // 29 February takes the place of the day before it.
  return common::day_of_year(month, std::min(day, common::days_in_month(2001, month))) - 1;
}

std::optional<seasonal_fit> fit_seasonal_mean(const std::vector<day_value>& values) {
  if (values.size() < n_terms) return std::nullopt;
  // The normal equations, summed per day position: the terms are those of 365
  // places only.
  std::array<double, days_per_year> sum{};
  std::array<double, days_per_year> count{};
  for (const day_value& v : values) {
    sum[static_cast<std::size_t>(v.position)] += static_cast<double>(v.value);
    count[static_cast<std::size_t>(v.position)] += 1.0;
  }
  return fit_seasonal_sums(sum, count);
}

// Builds the normal equations a·x = b with each day weighted by its count, factors a into l times
// its transpose, and solves two triangular systems for the coefficients.
std::optional<seasonal_fit> fit_seasonal_sums(const std::array<double, days_per_year>& sum,
                                              const std::array<double, days_per_year>& count) {
  double values = 0.0;
  for (const double c : count) values += c;
  if (values < static_cast<double>(n_terms)) return std::nullopt;
  std::array<std::array<double, n_terms>, n_terms> a{};
  std::array<double, n_terms> b{};
  for (std::int32_t position = 0; position < days_per_year; ++position) {
    const auto p = static_cast<std::size_t>(position);
    if (count[p] == 0.0) continue;
    const std::array<double, n_terms> t = seasonal_terms(position);
    for (std::size_t i = 0; i < n_terms; ++i) {
      b[i] += t[i] * sum[p];
      for (std::size_t j = 0; j < n_terms; ++j) a[i][j] += t[i] * t[j] * count[p];
    }
  }
  // Cholesky: the matrix is positive definite when the days determine the fit.
  std::array<std::array<double, n_terms>, n_terms> l{};
  for (std::size_t j = 0; j < n_terms; ++j) {
    double d = a[j][j];
    for (std::size_t k = 0; k < j; ++k) d -= l[j][k] * l[j][k];
    // The rest of the pivot is compared with its own diagonal entry, so the test does not depend
    // on how many values there are. Values on fewer than seven distinct days leave some pivot near
    // zero, however many they are. The negated comparison also rejects NaN, before the square root
    // and the divisions use it.
    if (!(d > 1e-9 * a[j][j])) return std::nullopt;
    l[j][j] = std::sqrt(d);
    for (std::size_t i = j + 1; i < n_terms; ++i) {
      double s = a[i][j];
      for (std::size_t k = 0; k < j; ++k) s -= l[i][k] * l[j][k];
      l[i][j] = s / l[j][j];
    }
  }
  // Forward substitution for l·y = b. The loop after it solves the transposed system from the last
  // coefficient back to the first, which is why it reads l[k][i].
  std::array<double, n_terms> y{};
  for (std::size_t i = 0; i < n_terms; ++i) {
    double s = b[i];
    for (std::size_t k = 0; k < i; ++k) s -= l[i][k] * y[k];
    y[i] = s / l[i][i];
  }
  seasonal_fit fit{};
  for (std::size_t i = n_terms; i-- > 0;) {
    double s = y[i];
    for (std::size_t k = i + 1; k < n_terms; ++k) s -= l[k][i] * fit[k];
    fit[i] = s / l[i][i];
  }
  return fit;
}

double seasonal_mean(const seasonal_fit& fit, std::int32_t position) {
  const std::array<double, n_terms> t = seasonal_terms(position);
  double mean = 0.0;
  for (std::size_t i = 0; i < n_terms; ++i) mean += fit[i] * t[i];
  return mean;
}

// For n = 10, k = 50 gives h = 5.5, so the result lies halfway between the sorted values 4 and 5
// (from 0). k = 1 gives 0.11 and takes the smallest value; k = 99 gives 10.89 and takes the
// largest. With n = 0 every position would point at index 0, which does not exist, so callers need
// at least one value.
weibull_positions weibull_positions_of(std::size_t n) {
  weibull_positions positions{};
  for (std::size_t k = 1; k <= positions.size(); ++k) {
    // Position (1-based) of probability k/100 among n values: k·(n+1)/100.
    const double h = static_cast<double>(k) * static_cast<double>(n + 1) / 100.0;
    const double below = std::floor(h);
    weibull_position& p = positions[k - 1];
    if (below < 1.0) {
      p = {0, 0, 0.0};
    } else if (below >= static_cast<double>(n)) {
      p = {n - 1, n - 1, 0.0};
    } else {
      const auto i = static_cast<std::size_t>(below);
      p = {i - 1, i, h - below};
    }
  }
  return positions;
}

std::array<double, common::n_quantiles> weibull_percentiles(const std::vector<double>& sorted) {
  return weibull_percentiles_at(weibull_positions_of(sorted.size()), [&](std::size_t i) { return sorted[i]; });
}

std::array<double, common::n_quantiles> counted_weibull_percentiles(std::span<const std::int32_t> counts,
                                                                    const weibull_positions& positions, double low,
                                                                    double width) {
  // The cell of the order statistic asked for last, the values below it and
  // the width each of its values takes: the percentiles ask in nearly
  // ascending order, so the cell moves little.
  std::size_t cell = 0;
  std::size_t below = 0;
  double start = low;
  double share = counts.empty() || counts[0] == 0 ? 0.0 : width / counts[0];
  const std::size_t last = counts.empty() ? 0 : counts.size() - 1;
  const auto order_statistic = [&](std::size_t i) {
    // The current cell is kept while rank i falls inside it. A smaller rank restarts the walk from
    // cell 0, as happens when a percentile's lower rank lies before the cell of the previous one's
    // upper rank.
    if (i < below || i >= below + static_cast<std::size_t>(counts[cell])) {
      if (i < below) {
        cell = 0;
        below = 0;
      }
      while (cell < last && below + static_cast<std::size_t>(counts[cell]) <= i) {
        below += static_cast<std::size_t>(counts[cell++]);
      }
      start = low + static_cast<double>(cell) * width;
      share = counts[cell] > 0 ? width / counts[cell] : 0.0;
    }
    // Each value sits in the middle of its share: four values in a cell of width 0.1 lie 0.0125,
    // 0.0375, 0.0625 and 0.0875 above the cell's start.
    return start + (static_cast<double>(i - below) + 0.5) * share;
  };
  return weibull_percentiles_at(positions, order_statistic);
}

std::optional<std::vector<cell_quantiles>> hour_quantiles(const std::vector<day_value>& values, std::int32_t window) {
  const std::optional<seasonal_fit> fit = fit_seasonal_mean(values);
  if (!fit) return std::nullopt;
  std::array<double, days_per_year> mean{};
  for (std::int32_t p = 0; p < days_per_year; ++p) mean[static_cast<std::size_t>(p)] = seasonal_mean(*fit, p);

  std::vector<std::vector<double>> anomalies(days_per_year);
  for (const day_value& v : values) {
    const auto p = static_cast<std::size_t>(v.position);
    anomalies[p].push_back(static_cast<double>(v.value) - mean[p]);
  }
  // Both set_difference and merge below need sorted input, so each day is sorted once here.
  for (std::vector<double>& day : anomalies) std::sort(day.begin(), day.end());

  const auto wrap = [](std::int32_t p) { return static_cast<std::size_t>(((p % days_per_year) + days_per_year) % days_per_year); };
  // From window = 182 on, the window spans all 365 positions. Each day is then taken once and the
  // window stays put, since sliding it would count days twice.
  const bool whole_year = 2 * window + 1 >= days_per_year;
  // The window moves a day at a time: the day that leaves it is taken out of
  // the sorted anomalies and the day that enters merged in.
  std::vector<double> in_window;
  std::vector<double> scratch;
  const std::int32_t first = whole_year ? 0 : -window;
  const std::int32_t last = whole_year ? days_per_year - 1 : window;
  for (std::int32_t p = first; p <= last; ++p) {
    const std::vector<double>& day = anomalies[wrap(p)];
    in_window.insert(in_window.end(), day.begin(), day.end());
  }
  std::sort(in_window.begin(), in_window.end());

  std::vector<cell_quantiles> cells(days_per_year);
  for (std::int32_t p = 0; p < days_per_year; ++p) {
    // The window for position 0 is already built. With window = 15, the step to position 1 removes
    // position 350 (-15 wrapped) and adds position 16.
    if (p > 0 && !whole_year) {
      const std::vector<double>& leaving = anomalies[wrap(p - 1 - window)];
      const std::vector<double>& entering = anomalies[wrap(p + window)];
      scratch.clear();
      // One occurrence is removed per leaving value, so equal anomalies from other days stay in
      // the window.
      std::set_difference(in_window.begin(), in_window.end(), leaving.begin(), leaving.end(),
                          std::back_inserter(scratch));
      in_window.clear();
      std::merge(scratch.begin(), scratch.end(), entering.begin(), entering.end(), std::back_inserter(in_window));
    }
    cell_quantiles& cell = cells[static_cast<std::size_t>(p)];
    cell.count = in_window.size();
    if (in_window.empty()) continue;
    const std::array<double, common::n_quantiles> percentiles = weibull_percentiles(in_window);
    for (std::size_t k = 0; k < percentiles.size(); ++k) {
      cell.q[k] = static_cast<float>(mean[static_cast<std::size_t>(p)] + percentiles[k]);
    }
  }
  return cells;
}

}  // namespace climate
