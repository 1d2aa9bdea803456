#include "common/bootstrap_tail.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace common {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The log-likelihood of the fit in Grimshaw's form, theta = shape / scale, with
// the scale that maximises it for that theta: shape = mean of log(1 + theta y),
// scale = shape / theta, l = -n (log scale + shape + 1). The shape grows with
// theta, so the search runs over theta alone.
struct profile_point {
  double theta = 0.0;
  double log_likelihood = -std::numeric_limits<double>::infinity();
  gpd fit;
};

profile_point profile(std::span<const double> y, double mean, double theta) {
  profile_point point;
  point.theta = theta;
  const double n = static_cast<double>(y.size());
  if (theta == 0.0) {
    point.fit = {0.0, mean};
  } else {
    double sum = 0.0;
    for (const double v : y) sum += std::log1p(theta * v);
    const double shape = sum / n;
    point.fit = {shape, shape / theta};
  }
  // Below -1 the likelihood grows without bound towards the largest value.
  if (!(point.fit.shape > -1.0) || !(point.fit.scale > 0.0) || !std::isfinite(point.fit.scale)) return point;
  point.log_likelihood = -n * (std::log(point.fit.scale) + point.fit.shape + 1.0);
  return point;
}

// Thetas to try: towards -1 / max (a tail that ends at the largest value),
// 0 (exponential), and up to 1000 / mean (very heavy tails).
std::vector<double> theta_grid(double mean, double largest) {
  std::vector<double> grid;
  for (int k = 100; k >= 1; --k) grid.push_back(-(1.0 - std::pow(10.0, -0.05 * k)) / largest);
  for (int k = 1; k <= 60; ++k) grid.push_back(-std::pow(10.0, -0.05 * k) / largest);
  grid.push_back(0.0);
  for (int k = -60; k <= 60; ++k) grid.push_back(std::pow(10.0, 0.05 * k) / mean);
  std::sort(grid.begin(), grid.end());
  return grid;
}

// The upper 5 % points of A² for generalized Pareto distributions fitted by
// fit_gpd, by shape: the 95th percentile of A² over 20000 simulated sets of
// 100 exceedances per shape. Those of 50 and of 250 exceedances (5000 sets
// each) lie within 0.06 of them, most within 0.03, so one table serves every
// number of exceedances that the tail estimate tries.
struct limit_row {
  double shape;
  double limit;
};
constexpr std::array<limit_row, 16> anderson_darling_limits = {{
    {-0.5, 1.185},
    {-0.4, 1.140},
    {-0.3, 1.094},
    {-0.2, 1.041},
    {-0.1, 1.004},
    {0.0, 0.967},
    {0.1, 0.936},
    {0.2, 0.906},
    {0.3, 0.874},
    {0.4, 0.841},
    {0.5, 0.825},
    {0.6, 0.822},
    {0.7, 0.800},
    {0.8, 0.774},
    {0.9, 0.770},
    {1.0, 0.774},
}};

// The exponential tail with the exceedances' mean as its scale: the
// maximum-likelihood fit at shape 0.
gpd exponential_fit(std::span<const double> exceedances) {
  double sum = 0.0;
  for (const double y : exceedances) sum += y;
  return {0.0, sum / static_cast<double>(exceedances.size())};
}

// ceil(10 / p): the samples among which 10 are expected at least as large;
// held at the largest 64-bit integer for a p-value too small for it.
std::int64_t samples_for_count(double p) {
  const double needed = std::ceil(10.0 / p);
  constexpr double most = 9.2e18;
  return needed < most ? static_cast<std::int64_t>(needed) : std::numeric_limits<std::int64_t>::max();
}

template <class Sample>
p_value_estimate estimate(std::span<const Sample> samples, double observed, const tail_settings& settings) {
  p_value_estimate result;
  result.samples = static_cast<std::int64_t>(samples.size());
  if (std::isnan(observed) || samples.empty()) return result;
  for (const Sample s : samples) result.at_least += static_cast<double>(s) >= observed;
  result.p = counted_p_value(result.at_least, result.samples);
  if (result.at_least > 0) return result;

  result.source = p_value_source::bound;
  result.samples_needed = 10 * (result.samples + 1);
  std::vector<double> largest;
  largest.reserve(samples.size());
  for (const Sample s : samples) {
    if (!std::isnan(s)) largest.push_back(static_cast<double>(s));
  }
  std::sort(largest.begin(), largest.end(), std::greater<>());
  const std::int64_t usable = static_cast<std::int64_t>(largest.size());
  std::vector<double> exceedances;
  for (std::int64_t n = std::min<std::int64_t>(settings.start, result.samples / 4);
       n >= settings.fewest && n < usable && settings.step > 0; n -= settings.step) {
    const std::size_t count = static_cast<std::size_t>(n);
    const double threshold = 0.5 * (largest[count - 1] + largest[count]);
    exceedances.assign(largest.begin(), largest.begin() + n);
    for (double& e : exceedances) e -= threshold;
    gpd fit;
    if (!fit_gpd(exceedances, fit)) continue;
    if (fit.shape < 0.0 && !settings.tail_may_end) fit = exponential_fit(exceedances);
    if (anderson_darling(exceedances, fit) > anderson_darling_limit(fit.shape)) continue;
    // An accepted tail that ends below the observed value, or whose chance
    // of it is too small to hold in a double, gives no estimate above 0:
    // the bound stands.
    const double p = static_cast<double>(n) / static_cast<double>(result.samples) * gpd_survival(fit, observed - threshold);
    if (!(p > 0.0)) return result;
    result.source = p_value_source::tail_estimate;
    result.p = p;
    result.samples_needed = samples_for_count(p);
    result.exceedances = static_cast<std::int32_t>(n);
    result.threshold = threshold;
    result.tail = fit;
    return result;
  }
  return result;
}

}  // namespace

double counted_p_value(std::int64_t at_least, std::int64_t samples) {
  if (samples <= 0) return nan;
  return static_cast<double>(at_least + 1) / static_cast<double>(samples + 1);
}

double gpd_survival(const gpd& distribution, double y) {
  if (y <= 0.0) return 1.0;
  const double z = y / distribution.scale;
  if (std::abs(distribution.shape) < 1e-12) return std::exp(-z);
  const double base = distribution.shape * z;
  if (base <= -1.0) return 0.0;
  return std::exp(-std::log1p(base) / distribution.shape);
}

bool fit_gpd(std::span<const double> exceedances, gpd& fit) {
  if (exceedances.size() < 2) return false;
  double sum = 0.0;
  double largest = 0.0;
  for (const double y : exceedances) {
    sum += y;
    largest = std::max(largest, y);
  }
  if (!(largest > 0.0) || !std::isfinite(sum)) return false;
  const double mean = sum / static_cast<double>(exceedances.size());

  const std::vector<double> grid = theta_grid(mean, largest);
  std::vector<profile_point> points;
  points.reserve(grid.size());
  for (const double theta : grid) points.push_back(profile(exceedances, mean, theta));
  const auto best = std::max_element(points.begin(), points.end(), [](const profile_point& a, const profile_point& b) {
    return a.log_likelihood < b.log_likelihood;
  });
  if (!std::isfinite(best->log_likelihood)) return false;

  // Golden-section search between the best point's neighbours.
  const std::size_t at = static_cast<std::size_t>(best - points.begin());
  double low = at > 0 ? points[at - 1].theta : best->theta;
  double high = at + 1 < points.size() ? points[at + 1].theta : best->theta;
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  profile_point found = *best;
  for (int i = 0; i < 100 && high - low > 1e-12 * (std::abs(low) + std::abs(high)); ++i) {
    const profile_point left = profile(exceedances, mean, high - ratio * (high - low));
    const profile_point right = profile(exceedances, mean, low + ratio * (high - low));
    if (left.log_likelihood >= right.log_likelihood) {
      high = right.theta;
      if (left.log_likelihood > found.log_likelihood) found = left;
    } else {
      low = left.theta;
      if (right.log_likelihood > found.log_likelihood) found = right;
    }
  }
  fit = found.fit;
  return true;
}

double anderson_darling(std::span<const double> exceedances, const gpd& fit) {
  std::vector<double> y(exceedances.begin(), exceedances.end());
  std::sort(y.begin(), y.end());
  const std::size_t n = y.size();
  // A value at a tail's end or at the threshold would make a logarithm
  // infinite: held a hair inside, so that it counts against the fit.
  const auto held = [](double p) { return std::clamp(p, 1e-300, 1.0); };
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double below = held(1.0 - gpd_survival(fit, y[i]));
    const double above = held(gpd_survival(fit, y[n - 1 - i]));
    sum += static_cast<double>(2 * i + 1) * (std::log(below) + std::log(above));
  }
  const double count = static_cast<double>(n);
  return -count - sum / count;
}

double anderson_darling_limit(double shape) {
  const auto& rows = anderson_darling_limits;
  if (!(shape > rows.front().shape)) return rows.front().limit;
  if (shape >= rows.back().shape) return rows.back().limit;
  std::size_t i = 1;
  while (rows[i].shape < shape) ++i;
  const double w = (shape - rows[i - 1].shape) / (rows[i].shape - rows[i - 1].shape);
  return rows[i - 1].limit + w * (rows[i].limit - rows[i - 1].limit);
}

p_value_estimate estimate_p_value(std::span<const float> samples, double observed, const tail_settings& settings) {
  return estimate(samples, observed, settings);
}

p_value_estimate estimate_p_value(std::span<const double> samples, double observed, const tail_settings& settings) {
  return estimate(samples, observed, settings);
}

}  // namespace common
