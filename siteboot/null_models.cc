#include "siteboot/null_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

#include "common/reference_years.h"
#include "siteboot/binomial.h"
#include "climate/seasonal_quantiles.h"
#include "siteboot/time_grid.h"
#include "siteboot/chi_square.h"
#include "siteboot/normal_deviates.h"
#include "siteboot/normal_ranks.h"

namespace siteboot {

namespace {

constexpr int bins = 100;

// Deviations whose squares sum to less than this per value are rounding
// left over from equal scores: the series has no variation to correlate.
constexpr double no_variation = 1e-20;

// x^k by repeated squaring: the same bits on every machine, unlike pow.
double power(double x, std::int64_t k) {
  double result = 1.0;
  while (k > 0) {
    if (k & 1) result *= x;
    x *= x;
    k >>= 1;
  }
  return result;
}

// The values' indices in time order; values at the same time keep their file
// order. Without times, the file order.
std::vector<std::uint32_t> time_order(const station_series& series) {
  std::vector<std::uint32_t> order(series.bin.size());
  std::iota(order.begin(), order.end(), 0u);
  if (series.step.size() == series.bin.size()) {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return series.step[a] < series.step[b]; });
  }
  return order;
}

// Steps of the hour grid from value a to the later value b; two values at
// one time count as neighbours one step apart.
std::int64_t steps_between(const station_series& series, std::uint32_t a, std::uint32_t b) {
  if (series.step.size() != series.bin.size()) return 1;
  return std::max<std::int64_t>(1, series.step[b] - series.step[a]);
}

// The calendar years of the values, ascending, and each value's index among them.
struct year_table {
  std::vector<std::int32_t> calendar;
  std::vector<std::uint32_t> index_of_value;
  std::vector<std::int64_t> values;
};

year_table tabulate_years(const station_series& series) {
  std::map<std::int32_t, std::uint32_t> index;
  for (const std::int32_t y : series.year) index.emplace(y, 0);
  year_table table;
  for (auto& entry : index) {
    entry.second = static_cast<std::uint32_t>(table.calendar.size());
    table.calendar.push_back(entry.first);
  }
  table.values.assign(table.calendar.size(), 0);
  table.index_of_value.resize(series.year.size());
  for (std::size_t t = 0; t < series.year.size(); ++t) {
    table.index_of_value[t] = index[series.year[t]];
    ++table.values[table.index_of_value[t]];
  }
  return table;
}

// The sums of the neighbour pairs k steps apart: products and squares.
struct lag_sums {
  double products = 0.0;
  double squares = 0.0;  // (d(t)² + d(t + k)²) / 2
};

// The phi in [-phi_limit, phi_limit] that minimises sum_k (phi^2k S_k - 2 phi^k C_k):
// a grid, then golden sections in the best cell's neighbourhood. With one
// step only it is C_1 / S_1.
double fit_phi(const std::map<std::int64_t, lag_sums>& lags) {
  const auto loss = [&](double phi) {
    double sum = 0.0;
    for (const auto& [k, s] : lags) {
      const double p = power(phi, k);
      sum += p * p * s.squares - 2.0 * p * s.products;
    }
    return sum;
  };
  constexpr int cells = 2000;
  const double width = 2.0 * phi_limit / cells;
  int best = cells / 2;
  double best_loss = loss(0.0);
  for (int i = 0; i <= cells; ++i) {
    const double l = loss(-phi_limit + i * width);
    // Even steps alone cannot tell phi from -phi: the positive one wins a tie.
    if (l < best_loss || (l == best_loss && i > best)) {
      best = i;
      best_loss = l;
    }
  }
  double low = std::max(-phi_limit, -phi_limit + (best - 1) * width);
  double high = std::min(phi_limit, -phi_limit + (best + 1) * width);
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  for (int i = 0; i < 80; ++i) {
    const double a = high - ratio * (high - low);
    const double b = low + ratio * (high - low);
    if (loss(a) <= loss(b)) {
      high = b;
    } else {
      low = a;
    }
  }
  return std::clamp(0.5 * (low + high), -phi_limit, phi_limit);
}

// phi from the deviations d in time order: pairs of neighbours, where
// `same_stretch` allows them, k steps apart estimate phi^k.
template <typename Deviation, typename SameStretch>
double estimate_phi(const station_series& series, const std::vector<std::uint32_t>& order, Deviation deviation,
                    SameStretch same_stretch, double sum_squares) {
  if (!(sum_squares > no_variation * static_cast<double>(order.size()))) return 0.0;
  std::map<std::int64_t, lag_sums> lags;
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    const std::uint32_t a = order[i];
    const std::uint32_t b = order[i + 1];
    if (!same_stretch(a, b)) continue;
    const double da = deviation(a);
    const double db = deviation(b);
    lag_sums& s = lags[steps_between(series, a, b)];
    s.products += da * db;
    s.squares += 0.5 * (da * da + db * db);
  }
  if (lags.empty()) return 0.0;
  return fit_phi(lags);
}

double score(const station_series& series, std::uint32_t t) { return normal_scores[series.bin[t] - 1]; }

null_model estimate_ar1(const station_series& series) {
  null_model model;
  model.kind = null_kind::ar1;
  const std::size_t n = series.bin.size();
  if (n < 2) return model;
  // Every sum in time order, so that the file order changes no bit.
  const std::vector<std::uint32_t> order = time_order(series);
  double mean = 0.0;
  for (const std::uint32_t t : order) mean += score(series, t);
  mean /= static_cast<double>(n);
  double sum_squares = 0.0;
  for (const std::uint32_t t : order) sum_squares += (score(series, t) - mean) * (score(series, t) - mean);
  model.phi = estimate_phi(
      series, order, [&](std::uint32_t t) { return score(series, t) - mean; },
      [](std::uint32_t, std::uint32_t) { return true; }, sum_squares);
  return model;
}

// The variance of one year's mean of an AR(1) series of variance sigma² seen
// at the year's values (in time order): sigma² / n² sum_ij phi^|t_i - t_j|,
// summed along the year with R_i = 1 + phi^(t_i - t_(i-1)) R_(i-1). For n
// values one step apart, about sigma² / n (1 + phi) / (1 - phi).
std::vector<double> residual_shares(const station_series& series, const std::vector<std::uint32_t>& order,
                                    const year_table& years, double phi, double sigma2) {
  std::vector<double> pair_sum(years.calendar.size(), 0.0);
  std::vector<double> running(years.calendar.size(), 0.0);
  std::vector<std::int64_t> last(years.calendar.size(), -1);
  for (const std::uint32_t t : order) {
    const std::uint32_t y = years.index_of_value[t];
    const double carry = last[y] < 0 ? 0.0 : power(phi, steps_between(series, static_cast<std::uint32_t>(last[y]), t));
    running[y] = 1.0 + carry * running[y];
    pair_sum[y] += 2.0 * running[y] - 1.0;
    last[y] = t;
  }
  std::vector<double> share(years.calendar.size());
  for (std::size_t y = 0; y < share.size(); ++y) {
    const double n = static_cast<double>(years.values[y]);
    share[y] = sigma2 * pair_sum[y] / (n * n);
  }
  return share;
}

// The variance of the mean of a unit-variance AR(1) series running through
// all values in time order, 1 / N² sum_ij phi^|t_i - t_j|.
double series_mean_variance(const station_series& series, const std::vector<std::uint32_t>& order, double phi) {
  double pair_sum = 0.0;
  double running = 0.0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const double carry = i == 0 ? 0.0 : power(phi, steps_between(series, order[i - 1], order[i]));
    running = 1.0 + carry * running;
    pair_sum += 2.0 * running - 1.0;
  }
  const double n = static_cast<double>(order.size());
  return n > 0.0 ? pair_sum / (n * n) : 0.0;
}

// rho^|year_i - year_j| over the calendar years.
double year_correlation_between(const std::vector<std::int32_t>& calendar, double rho, std::size_t i, std::size_t j) {
  return power(rho, std::abs(static_cast<std::int64_t>(calendar[i]) - calendar[j]));
}

// The sum of all correlations of the offsets of the record's years, sum_ij R_ij.
double correlation_sum(const std::vector<std::int32_t>& calendar, double rho) {
  double sum = 0.0;
  for (std::size_t i = 0; i < calendar.size(); ++i) {
    for (std::size_t j = 0; j < calendar.size(); ++j) sum += year_correlation_between(calendar, rho, i, j);
  }
  return sum;
}

}  // namespace

yearly_mean_spread spread_of_yearly_means(std::span<const double> means, std::span<const std::int32_t> years) {
  double grand_mean = 0.0;
  for (const double m : means) grand_mean += m;
  grand_mean /= static_cast<double>(means.size());
  double squares = 0.0;
  double products = 0.0;
  for (std::size_t y = 0; y < means.size(); ++y) {
    squares += (means[y] - grand_mean) * (means[y] - grand_mean);
    if (y + 1 < means.size() && years[y + 1] == years[y] + 1) {
      products += (means[y] - grand_mean) * (means[y + 1] - grand_mean);
    }
  }
  yearly_mean_spread spread;
  spread.variance = squares / static_cast<double>(means.size() - 1);
  spread.lag_one = squares > no_variation ? products / squares : 0.0;
  return spread;
}

namespace {

// The part of ar1-year within years: phi and sigma² of the residuals (the
// scores less their calendar year's mean) in model; returns the yearly means.
std::vector<double> estimate_within_years(const station_series& series, const std::vector<std::uint32_t>& order,
                                          const year_table& years, null_model& model) {
  const std::size_t year_count = years.calendar.size();
  const std::size_t n = series.bin.size();
  std::vector<double> year_mean(year_count, 0.0);
  for (const std::uint32_t t : order) year_mean[years.index_of_value[t]] += score(series, t);
  for (std::size_t y = 0; y < year_count; ++y) year_mean[y] /= static_cast<double>(years.values[y]);
  const auto residual = [&](std::uint32_t t) { return score(series, t) - year_mean[years.index_of_value[t]]; };

  double sum_squares = 0.0;
  for (const std::uint32_t t : order) sum_squares += residual(t) * residual(t);
  model.phi = estimate_phi(
      series, order, residual,
      [&](std::uint32_t a, std::uint32_t b) { return years.index_of_value[a] == years.index_of_value[b]; },
      sum_squares);
  const bool varies = sum_squares > no_variation * static_cast<double>(n);
  model.sigma2 = varies ? sum_squares / static_cast<double>(n) : 0.0;
  return year_mean;
}

null_model estimate_ar1_year(const station_series& series, const year_correlation_choice& year_correlation) {
  const year_table years = tabulate_years(series);
  const auto year_count = static_cast<std::int32_t>(years.calendar.size());
  if (year_count < min_offset_years) {
    null_model model = estimate_ar1(series);
    model.years = year_count;
    model.too_few_years = true;
    return model;
  }
  null_model model;
  model.kind = null_kind::ar1_year;
  model.years = year_count;
  // Every sum in time order, so that the file order changes no bit.
  const std::vector<std::uint32_t> order = time_order(series);
  const std::vector<double> year_mean = estimate_within_years(series, order, years, model);

  // The yearly means around their own grand mean: a constant shift of the
  // whole series does not enter.
  const yearly_mean_spread spread = spread_of_yearly_means(year_mean, years.calendar);
  const std::vector<double> shares = residual_shares(series, order, years, model.phi, model.sigma2);
  double residual_share = 0.0;
  for (const double r : shares) residual_share += r;
  residual_share /= year_count;
  model.year_mean_variance = spread.variance > no_variation ? spread.variance : 0.0;
  model.residual_share = residual_share;
  model.year_mean_lag_one = spread.lag_one;

  const year_correlation_pick rho =
      pick_year_correlation(year_correlation, year_count, model.year_mean_lag_one, model.year_mean_variance,
                            residual_share);
  model.year_correlation = rho.rho;
  model.year_correlation_from = rho.from;
  model.year_correlation_weight = rho.weight;
  // The share of tau² in the expected spread of the yearly means: the trace
  // of the centred correlation matrix over Y - 1.
  const double kept = (year_count - correlation_sum(years.calendar, model.year_correlation) / year_count) /
                      (year_count - 1);
  model.tau2 = model.year_mean_variance > 0.0 ? std::max(0.0, (spread.variance - residual_share) / kept) : 0.0;
  if (model.sigma2 + model.tau2 <= 0.0) model.sigma2 = 1.0;  // every value in one bin: no memory to copy
  return model;
}

// Satterthwaite's degrees of freedom of the variance of the yearly means,
// nu = tr(M)² / tr(M²) with M = A Sigma, A the centring matrix over Y - 1 and
// Sigma = tau² R(rho) + diag(r_y) the covariance of the yearly means. With
// `period` (0 or 1 for each year), each year is centred within its period
// and A is over Y less the number of periods.
double year_mean_freedom(const null_model& model, const std::vector<std::int32_t>& calendar,
                         const std::vector<double>& shares, const std::vector<std::uint8_t>& period = {}) {
  const std::size_t y_count = calendar.size();
  const auto period_of = [&](std::size_t i) -> std::size_t { return period.empty() ? 0 : period[i]; };
  std::array<double, 2> in_period{};
  for (std::size_t i = 0; i < y_count; ++i) in_period[period_of(i)] += 1.0;
  const std::size_t periods = (in_period[0] > 0.0 ? 1 : 0) + (in_period[1] > 0.0 ? 1 : 0);
  std::vector<double> m(y_count * y_count);
  for (std::size_t j = 0; j < y_count; ++j) {
    std::array<double, 2> column_mean{};
    for (std::size_t i = 0; i < y_count; ++i) {
      const double sigma = model.tau2 * year_correlation_between(calendar, model.year_correlation, i, j) +
                           (i == j ? shares[i] : 0.0);
      m[i * y_count + j] = sigma;
      column_mean[period_of(i)] += sigma;
    }
    for (std::size_t p = 0; p < 2; ++p) {
      if (in_period[p] > 0.0) column_mean[p] /= in_period[p];
    }
    for (std::size_t i = 0; i < y_count; ++i) {
      m[i * y_count + j] = (m[i * y_count + j] - column_mean[period_of(i)]) / static_cast<double>(y_count - periods);
    }
  }
  double trace = 0.0;
  double trace_of_square = 0.0;
  for (std::size_t i = 0; i < y_count; ++i) {
    trace += m[i * y_count + i];
    for (std::size_t j = 0; j < y_count; ++j) trace_of_square += m[i * y_count + j] * m[j * y_count + i];
  }
  if (!(trace_of_square > 0.0)) return static_cast<double>(y_count - 1);
  return trace * trace / trace_of_square;
}

// The runs of values one step apart, in time order, broken also where the
// year changes when `years` is given (ar1-year).
void plan_runs(sample_plan& plan, const station_series& series, const std::vector<std::uint32_t>& order,
               const year_table* years, double start_sd) {
  const double phi = plan.phi;
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    const std::uint32_t t = order[i];
    const std::uint32_t year_index = years != nullptr ? years->index_of_value[t] : 0;
    if (i == 0) {
      plan.runs.push_back({0, 1, year_index, 0.0, start_sd});  // the stationary start
      continue;
    }
    const std::int64_t k = steps_between(series, order[i - 1], t);
    if (k == 1 && plan.runs.back().year_index == year_index) {
      plan.runs.back().end = i + 1;
      continue;
    }
    const double carry = power(phi, k);
    plan.runs.push_back({i, i + 1, year_index, carry, start_sd * std::sqrt(std::max(0.0, 1.0 - carry * carry))});
  }
}

// The checked values and the reference values as one series in time order,
// a value of both (the same time) once.
struct joint_series {
  station_series series;
  std::vector<std::uint8_t> checked, in_reference;
  std::vector<std::int32_t> position;  // day position on the 365-day year
};

joint_series join_reference(const station_series& checked, const reference_values& reference) {
  const std::vector<std::uint32_t> c = time_order(checked);
  const std::vector<std::uint32_t> r = time_order(reference.series);
  joint_series joint;
  joint.series.hour_count = checked.hour_count;
  const auto add = [&](const station_series& from, std::uint32_t t, bool is_checked, bool is_reference) {
    joint.series.slot.push_back(from.slot[t]);
    joint.series.bin.push_back(from.bin[t]);
    joint.series.year.push_back(from.year[t]);
    joint.series.step.push_back(from.step[t]);
    joint.checked.push_back(is_checked ? 1 : 0);
    joint.in_reference.push_back(is_reference ? 1 : 0);
    const calendar_date date = date_of_grid_position(from.step[t], reference.step_hours);
    joint.position.push_back(climate::day_position(date.month, date.day));
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < c.size() || j < r.size()) {
    if (j == r.size() || (i < c.size() && checked.step[c[i]] < reference.series.step[r[j]])) {
      add(checked, c[i++], true, false);
    } else if (i == c.size() || reference.series.step[r[j]] < checked.step[c[i]]) {
      add(reference.series, r[j++], false, true);
    } else {
      add(checked, c[i++], true, true);
      ++j;
    }
  }
  return joint;
}

// The values of each calendar cell (slot, day position), grouped by a
// counting sort: indices into the time order.
void group_by_cell(const joint_series& joint, const std::vector<std::uint32_t>& order,
                   const std::vector<std::uint8_t>& member, std::int32_t hour_count,
                   std::vector<std::uint32_t>& values, std::vector<std::uint32_t>& begin) {
  constexpr std::int32_t days = climate::days_per_year;
  const auto cell_of = [&](std::uint32_t t) {
    return static_cast<std::size_t>(joint.series.slot[t]) * days + static_cast<std::size_t>(joint.position[t]);
  };
  begin.assign(static_cast<std::size_t>(hour_count) * days + 1, 0);
  for (const std::uint32_t t : order) {
    if (member[t] != 0) ++begin[cell_of(t) + 1];
  }
  for (std::size_t c = 1; c < begin.size(); ++c) begin[c] += begin[c - 1];
  values.resize(begin.back());
  std::vector<std::uint32_t> next(begin.begin(), begin.end() - 1);
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    if (member[order[i]] != 0) values[next[cell_of(order[i])]++] = i;
  }
}

sample_plan::reference_estimate plan_reference_estimate(const joint_series& joint, const std::vector<std::uint32_t>& order,
                                                        const reference_values& reference) {
  sample_plan::reference_estimate estimate;
  estimate.window = std::clamp(reference.window, 0, common::max_reference_window);
  group_by_cell(joint, order, joint.in_reference, joint.series.hour_count, estimate.reference_values,
                estimate.reference_begin);
  group_by_cell(joint, order, joint.checked, joint.series.hour_count, estimate.checked_values, estimate.checked_begin);
  return estimate;
}

// sum_ij rho^|year_i - year_j| over the years i, j of one period.
double period_correlation_sum(const std::vector<std::int32_t>& calendar, const std::vector<std::uint8_t>& period,
                              std::uint8_t which, double rho) {
  double sum = 0.0;
  for (std::size_t i = 0; i < calendar.size(); ++i) {
    if (period[i] != which) continue;
    for (std::size_t j = 0; j < calendar.size(); ++j) {
      if (period[j] == which) sum += year_correlation_between(calendar, rho, i, j);
    }
  }
  return sum;
}

// ar1-year from the checked and the reference years together. A year is of
// the checked period where it holds a checked value, else of the reference
// period. The spread of the yearly means about each period's own mean has
// the expectation tau² K + sum_y r_y (1 - 1/n_p) with K = sum_p (n_p - S_p /
// n_p), S_p the sum of the offsets' correlations within period p of n_p
// years: over Y - P (P periods) it is s² = c tau² + r, as with one period.
null_model estimate_ar1_year_with_reference(const station_series& checked, const reference_values& reference,
                                            const year_correlation_choice& year_correlation) {
  const joint_series joint = join_reference(checked, reference);
  const station_series& series = joint.series;
  const year_table years = tabulate_years(series);
  const auto year_count = static_cast<std::int32_t>(years.calendar.size());
  if (year_count < min_offset_years) {
    null_model model = estimate_ar1(checked);
    model.years = year_count;
    model.too_few_years = true;
    model.with_reference_years = true;
    return model;
  }
  null_model model;
  model.kind = null_kind::ar1_year;
  model.years = year_count;
  model.with_reference_years = true;
  const std::vector<std::uint32_t> order = time_order(series);
  const std::vector<double> year_mean = estimate_within_years(series, order, years, model);

  std::vector<std::uint8_t> period(static_cast<std::size_t>(year_count), 0);
  for (std::size_t t = 0; t < joint.checked.size(); ++t) {
    if (joint.checked[t] != 0) period[years.index_of_value[t]] = 1;
  }
  std::array<double, 2> period_years{};
  std::array<double, 2> period_mean{};
  for (std::size_t y = 0; y < period.size(); ++y) {
    period_years[period[y]] += 1.0;
    period_mean[period[y]] += year_mean[y];
  }
  model.periods = (period_years[0] > 0.0 ? 1 : 0) + (period_years[1] > 0.0 ? 1 : 0);
  for (std::size_t p = 0; p < 2; ++p) {
    if (period_years[p] > 0.0) period_mean[p] /= period_years[p];
  }
  // Each yearly mean about its own period's mean, and the pairs of
  // neighbouring years within a period: a shift between the periods enters
  // neither.
  double squares = 0.0;
  double products = 0.0;
  for (std::size_t y = 0; y < period.size(); ++y) {
    const double d = year_mean[y] - period_mean[period[y]];
    squares += d * d;
    if (y + 1 < period.size() && period[y + 1] == period[y] && years.calendar[y + 1] == years.calendar[y] + 1) {
      products += d * (year_mean[y + 1] - period_mean[period[y + 1]]);
    }
  }
  const double spread_years = static_cast<double>(year_count - model.periods);
  const double variance = squares / spread_years;
  const std::vector<double> shares = residual_shares(series, order, years, model.phi, model.sigma2);
  double residual_share = 0.0;
  for (std::size_t y = 0; y < shares.size(); ++y) residual_share += shares[y] * (1.0 - 1.0 / period_years[period[y]]);
  residual_share /= spread_years;
  model.year_mean_variance = variance > no_variation ? variance : 0.0;
  model.residual_share = residual_share;
  model.year_mean_lag_one = squares > no_variation ? products / squares : 0.0;

  // Each period's centring biases the lag-one correlation as a record of
  // its own would: the rule's bias correction takes Y / P years.
  const auto years_per_period = static_cast<std::int32_t>(std::lround(static_cast<double>(year_count) / model.periods));
  if (year_correlation.given || year_correlation.prior) {
    const year_correlation_pick rho = pick_year_correlation(year_correlation, years_per_period, model.year_mean_lag_one,
                                                            model.year_mean_variance, residual_share);
    model.year_correlation = rho.rho;
    model.year_correlation_from = rho.from;
    model.year_correlation_weight = rho.weight;
  } else if (year_count >= own_year_correlation_years) {
    model.year_correlation =
        year_correlation_rule(model.year_mean_lag_one, years_per_period, model.year_mean_variance, residual_share);
    model.year_correlation_from = year_correlation_source::own_estimate;
  } else {
    model.year_correlation = 0.0;
    model.year_correlation_from = year_correlation_source::too_few_years;
  }
  double kept = 0.0;
  for (std::uint8_t p = 0; p < 2; ++p) {
    if (period_years[p] == 0.0) continue;
    kept += period_years[p] -
            period_correlation_sum(years.calendar, period, p, model.year_correlation) / period_years[p];
  }
  model.offsets_kept = kept / spread_years;
  model.tau2 = model.year_mean_variance > 0.0 ? std::max(0.0, (variance - residual_share) / model.offsets_kept) : 0.0;
  if (model.sigma2 + model.tau2 <= 0.0) model.sigma2 = 1.0;  // every value in one bin: no memory to copy
  model.year_mean_freedom = year_mean_freedom(model, years.calendar, shares, period);
  return model;
}

// The series of one sample in time order, a + e of each value handed to
// `take(t, value)`; `offsets` holds the years' offsets (0 without).
template <typename Take>
void simulate_series(const sample_plan& plan, const std::vector<double>& offsets, climate::random_stream& stream,
                     Take take) {
  const ziggurat_tables& z = ziggurat();
  const double phi = plan.phi;
  const double innovation_sd = plan.innovation_sd;
  double e = 0.0;
  for (const sample_plan::year_run& run : plan.runs) {
    const double a = offsets[run.year_index];
    std::uint32_t t = run.begin;
    e = run.carry * e + run.fresh * standard_normal(stream, z);
    take(t, a + e);
    for (++t; t < run.end; ++t) {
      e = phi * e + innovation_sd * standard_normal(stream, z);
      take(t, a + e);
    }
  }
}

// The bin of simulated value t against the station's own quantiles, where a
// sample has no reference values to estimate them from: the standard normal
// percentiles, or with rounding the value on the grid against its cell's.
std::int32_t known_quantile_bin(const sample_plan& plan, const sample_workspace& work, std::uint32_t t) {
  if (!plan.rounding) return rank_bin(work.values[t], normal_rank_grid());
  return bin_of_value(plan.rounding->cells[plan.rounding->cell_of[t]], work.grid_values[t]);
}

// siteprep's quantiles of every calendar cell from the sample's reference
// values, on the null's normal scale: per hour the seasonal mean fitted to
// them, their anomalies from it counted in fine cells, and the percentiles of
// the counts within the window of days, which slides a day at a time as
// siteprep's does; each checked value of the cell then goes to the bin above
// the quantiles at or below it, as sitebins bins.
void bin_against_reference(const sample_plan& plan, sample_workspace& work, std::span<std::int64_t> counts) {
  constexpr std::int32_t days = climate::days_per_year;
  const sample_plan::reference_estimate& r = *plan.reference;
  work.cells.resize(r.reference_values.size());
  work.window_counts.resize(reference_cells);
  const std::int32_t window = r.window;
  const bool whole_year = 2 * window + 1 >= days;
  const auto wrap = [](std::int32_t p) { return static_cast<std::size_t>(((p % days) + days) % days); };
  for (std::int32_t h = 0; h < plan.hour_count; ++h) {
    const std::size_t hour_cells = static_cast<std::size_t>(h) * days;
    std::int64_t* const count = counts.data() + static_cast<std::size_t>(h) * bins;
    std::array<double, days> sum{};
    std::array<double, days> number{};
    for (std::size_t p = 0; p < days; ++p) {
      for (std::uint32_t j = r.reference_begin[hour_cells + p]; j < r.reference_begin[hour_cells + p + 1]; ++j) {
        sum[p] += work.values[r.reference_values[j]];
      }
      number[p] = static_cast<double>(r.reference_begin[hour_cells + p + 1] - r.reference_begin[hour_cells + p]);
    }
    const std::optional<climate::seasonal_fit> fit = climate::fit_seasonal_sums(sum, number);
    if (!fit) {
      // No reference quantiles for the hour (sitebins would stop): the
      // standard normal percentiles.
      for (std::uint32_t j = r.checked_begin[hour_cells]; j < r.checked_begin[hour_cells + days]; ++j) {
        ++count[known_quantile_bin(plan, work, r.checked_values[j]) - 1];
      }
      continue;
    }
    std::array<double, days> mean{};
    // The cells that the hour's anomalies reach: the percentiles are read
    // from those alone.
    std::int32_t lowest = reference_cells - 1;
    std::int32_t highest = 0;
    for (std::size_t p = 0; p < days; ++p) {
      mean[p] = climate::seasonal_mean(*fit, static_cast<std::int32_t>(p));
      for (std::uint32_t j = r.reference_begin[hour_cells + p]; j < r.reference_begin[hour_cells + p + 1]; ++j) {
        const double cell =
            std::floor((work.values[r.reference_values[j]] - mean[p] - reference_cells_low) / reference_cell_width);
        const auto c = static_cast<std::int32_t>(std::clamp(cell, 0.0, static_cast<double>(reference_cells - 1)));
        work.cells[j] = c;
        lowest = std::min(lowest, c);
        highest = std::max(highest, c);
      }
    }
    const std::span<const std::int32_t> reached = std::span<const std::int32_t>(work.window_counts)
        .subspan(static_cast<std::size_t>(lowest), static_cast<std::size_t>(std::max(0, highest - lowest + 1)));
    const double reached_low = reference_cells_low + lowest * reference_cell_width;
    std::fill(work.window_counts.begin(), work.window_counts.end(), 0);
    std::size_t in_window = 0;
    const auto add_day = [&](std::size_t p, std::int32_t sign) {
      const std::uint32_t begin = r.reference_begin[hour_cells + p];
      const std::uint32_t end = r.reference_begin[hour_cells + p + 1];
      for (std::uint32_t j = begin; j < end; ++j) work.window_counts[static_cast<std::size_t>(work.cells[j])] += sign;
      in_window = sign > 0 ? in_window + (end - begin) : in_window - (end - begin);
    };
    const std::int32_t first = whole_year ? 0 : -window;
    const std::int32_t last = whole_year ? days - 1 : window;
    for (std::int32_t p = first; p <= last; ++p) add_day(wrap(p), 1);
    for (std::int32_t p = 0; p < days; ++p) {
      if (p > 0 && !whole_year) {
        add_day(wrap(p - 1 - window), -1);
        add_day(wrap(p + window), 1);
      }
      const std::uint32_t begin = r.checked_begin[hour_cells + static_cast<std::size_t>(p)];
      const std::uint32_t end = r.checked_begin[hour_cells + static_cast<std::size_t>(p) + 1];
      if (begin == end) continue;
      if (in_window == 0) {
        for (std::uint32_t j = begin; j < end; ++j) ++count[known_quantile_bin(plan, work, r.checked_values[j]) - 1];
        continue;
      }
      // The window holds about the same number of values every day.
      if (in_window != work.positions_of) {
        work.positions = climate::weibull_positions_of(in_window);
        work.positions_of = in_window;
      }
      std::array<double, common::n_quantiles> q =
          climate::counted_weibull_percentiles(reached, work.positions, reached_low, reference_cell_width);
      for (double& quantile : q) quantile += mean[static_cast<std::size_t>(p)];
      for (std::uint32_t j = begin; j < end; ++j) {
        const double value = work.values[r.checked_values[j]];
        ++count[std::upper_bound(q.begin(), q.end(), value) - q.begin()];
      }
    }
  }
}

}  // namespace

double year_correlation_rule(double lag_one, std::int32_t years, double year_mean_variance, double residual_share) {
  const double offsets = year_mean_variance - residual_share;
  if (years <= 4 || !(offsets > 0.0)) return 0.0;
  const double y = static_cast<double>(years);
  const double of_means = (lag_one + 1.0 / y) / (1.0 - 4.0 / y);
  return std::clamp(of_means * year_mean_variance / offsets, 0.0, year_correlation_limit);
}

std::vector<std::int64_t> values_per_hour(const station_series& series) {
  std::vector<std::int64_t> n(series.hour_count, 0);
  for (const std::uint8_t s : series.slot) ++n[s];
  return n;
}

std::string_view null_name(null_kind kind) {
  switch (kind) {
    case null_kind::independent: return "independent";
    case null_kind::ar1: return "ar1";
    case null_kind::ar1_year: return "ar1-year";
  }
  return "";
}

std::string fallback_reason(const null_model& model) {
  if (!model.too_few_years) return "";
  return std::to_string(model.years) + (model.years == 1 ? " year" : " years") +
         (model.with_reference_years ? " with the reference years" : "") +
         ": too few for yearly offsets, ar1-year needs at least " + std::to_string(min_offset_years);
}

null_model estimate_null_model(null_kind kind, const station_series& series, std::optional<double> year_correlation,
                               const reference_values* reference) {
  return estimate_null_model(kind, series, year_correlation_choice{year_correlation, std::nullopt}, reference);
}

null_model estimate_null_model(null_kind kind, const station_series& series,
                               const year_correlation_choice& year_correlation, const reference_values* reference) {
  switch (kind) {
    case null_kind::independent: return null_model{};
    case null_kind::ar1: return estimate_ar1(series);
    case null_kind::ar1_year:
      if (reference != nullptr) return estimate_ar1_year_with_reference(series, *reference, year_correlation);
      return estimate_ar1_year(series, year_correlation);
  }
  return null_model{};
}

sample_plan plan_samples(const null_model& model, const station_series& series, const reference_values* reference) {
  sample_plan plan;
  plan.kind = model.kind;
  plan.hour_count = series.hour_count;
  plan.values_per_hour = values_per_hour(series);
  if (series.bin.empty()) return plan;
  if (model.kind == null_kind::independent) {
    if (reference == nullptr) return plan;
    // The reference years need values: independent values are an AR(1) series with phi 0.
    plan.kind = null_kind::ar1;
  }
  const joint_series joint = reference != nullptr ? join_reference(series, *reference) : joint_series{};
  const station_series& simulated = reference != nullptr ? joint.series : series;
  const std::vector<std::uint32_t> order = time_order(simulated);
  plan.slot.resize(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) plan.slot[i] = simulated.slot[order[i]];
  plan.phi = model.phi;
  if (reference != nullptr) plan.reference = plan_reference_estimate(joint, order, *reference);
  if (plan.kind == null_kind::ar1) {
    plan.innovation_sd = std::sqrt(1.0 - plan.phi * plan.phi);
    plan_runs(plan, simulated, order, nullptr, 1.0);
    return plan;
  }
  const double total = model.sigma2 + model.tau2;
  const double start_sd = std::sqrt(model.sigma2 / total);
  const double offset_sd = std::sqrt(model.tau2 / total);
  plan.innovation_sd = start_sd * std::sqrt(1.0 - plan.phi * plan.phi);
  const year_table years = tabulate_years(simulated);
  plan_runs(plan, simulated, order, &years, start_sd);

  // The offsets run through the years of both series; the record mean is
  // that of the checked values.
  std::vector<std::int64_t> checked_per_year = years.values;
  if (reference != nullptr) {
    std::fill(checked_per_year.begin(), checked_per_year.end(), 0);
    for (std::size_t t = 0; t < joint.checked.size(); ++t) checked_per_year[years.index_of_value[t]] += joint.checked[t];
  }
  const double rho = model.year_correlation;
  // A model estimated with its reference years draws its offsets' spread in
  // every sample: the links are per unit of it.
  const bool drawn = reference != nullptr && model.with_reference_years;
  for (std::size_t y = 0; y < years.calendar.size(); ++y) {
    const double carry = y == 0 ? 0.0 : power(rho, years.calendar[y] - years.calendar[y - 1]);
    plan.years.push_back({carry, (drawn ? 1.0 : offset_sd) * std::sqrt(1.0 - carry * carry),
                          static_cast<double>(checked_per_year[y]) / static_cast<double>(series.bin.size())});
  }
  if (drawn) {
    plan.year_mean_variance = model.year_mean_variance;
    plan.freedom = model.year_mean_freedom;
    plan.offsets_drawn = sample_plan::drawn_offsets{model.residual_share, model.offsets_kept, 1.0 / total};
    return plan;
  }
  const year_table checked_years = reference != nullptr ? tabulate_years(series) : year_table{};
  const year_table& own_years = reference != nullptr ? checked_years : years;
  const std::vector<std::uint32_t> checked_order = reference != nullptr ? time_order(series) : std::vector<std::uint32_t>{};
  const std::vector<std::uint32_t>& own_order = reference != nullptr ? checked_order : order;
  const double y_count = static_cast<double>(own_years.calendar.size());
  plan.year_mean_variance = model.year_mean_variance;
  plan.freedom = year_mean_freedom(model, own_years.calendar,
                                   residual_shares(series, own_order, own_years, model.phi, model.sigma2));
  // V* / Y times 1 + 2 sum_k (1 - k/Y) rho^k, the persistence of Y offsets.
  plan.record_mean_factor = correlation_sum(own_years.calendar, rho) / (y_count * y_count) / total;
  plan.series_mean_variance = series_mean_variance(series, own_order, model.phi) * model.sigma2 / total;
  return plan;
}

sample_plan plan_samples_on_grid(const null_model& model, const station_series& series,
                                 const reference_values* reference, sample_plan::value_rounding rounding) {
  null_model as_series = model;
  if (as_series.kind == null_kind::independent) {
    as_series.kind = null_kind::ar1;
    as_series.phi = 0.0;
  }
  sample_plan plan = plan_samples(as_series, series, reference);
  if (series.bin.empty() || series.step.size() != series.bin.size()) return plan;
  // The same time order as plan_samples takes.
  const joint_series joint = reference != nullptr ? join_reference(series, *reference) : joint_series{};
  const station_series& simulated = reference != nullptr ? joint.series : series;
  const std::vector<std::uint32_t> order = time_order(simulated);
  rounding.cell_of.resize(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::uint32_t t = order[i];
    const calendar_date date = date_of_grid_position(simulated.step[t], rounding.step_hours);
    const auto hour = static_cast<std::size_t>(rounding.hour_of_slot[simulated.slot[t]]);
    const std::size_t at =
        (static_cast<std::size_t>(date.month - 1) * 31 + static_cast<std::size_t>(date.day - 1)) * 24 + hour;
    if (at >= rounding.cell_at.size() || rounding.cell_at[at] >= rounding.cells.size()) {
      return plan;  // a value without quantiles: sitebins would have stopped
    }
    rounding.cell_of[i] = rounding.cell_at[at];
  }
  plan.rounding = std::move(rounding);
  return plan;
}

void simulate_sample(const sample_plan& plan, climate::random_stream& stream, std::span<std::int64_t> counts,
                     sample_workspace& work) {
  std::fill(counts.begin(), counts.end(), 0);
  if (plan.kind == null_kind::independent) {
    for (std::int32_t h = 0; h < plan.hour_count; ++h) {
      add_uniform_multinomial(stream, plan.values_per_hour[h], counts.subspan(static_cast<std::size_t>(h) * bins, bins));
    }
    return;
  }
  const ziggurat_tables& z = ziggurat();
  // The sample's variance of the yearly means and its record mean first,
  // then the offsets of all years in calendar order, then the series.
  std::vector<double>& offsets = work.offsets;
  offsets.assign(std::max<std::size_t>(plan.years.size(), 1), 0.0);
  if (plan.kind == null_kind::ar1_year) {
    double year_mean_variance = 0.0;
    if (plan.year_mean_variance > 0.0) {
      const double chi2 = chi_square(stream, z, plan.freedom);
      if (chi2 > 0.0) year_mean_variance = plan.freedom * plan.year_mean_variance / chi2;
    }
    if (plan.offsets_drawn) {
      // The offsets of both periods with tau²* (see above).
      const sample_plan::drawn_offsets& d = *plan.offsets_drawn;
      const double tau2 = d.kept > 0.0 ? std::max(0.0, (year_mean_variance - d.residual_share) / d.kept) : 0.0;
      const double offset_sd = std::sqrt(tau2 * d.unit);
      double a = 0.0;
      for (std::size_t y = 0; y < plan.years.size(); ++y) {
        a = plan.years[y].carry * a + plan.years[y].fresh * offset_sd * standard_normal(stream, z);
        offsets[y] = a;
      }
    } else {
      const double offsets_part =
          std::max(0.0, year_mean_variance * plan.record_mean_factor - plan.series_mean_variance);
      const double record_mean = std::sqrt(offsets_part) * standard_normal(stream, z);
      double a = 0.0;
      double drawn_mean = 0.0;
      for (std::size_t y = 0; y < plan.years.size(); ++y) {
        a = plan.years[y].carry * a + plan.years[y].fresh * standard_normal(stream, z);
        offsets[y] = a;
        drawn_mean += plan.years[y].weight * a;
      }
      for (double& offset : offsets) offset += record_mean - drawn_mean;
    }
  }
  if (plan.reference) {
    work.values.resize(plan.slot.size());
    double* const values = work.values.data();
    simulate_series(plan, offsets, stream, [values](std::uint32_t t, double value) { values[t] = value; });
    if (plan.rounding) {
      // The station's quantiles of each value's cell map its score to a
      // value, which goes onto the grid; the quantiles are then re-estimated
      // from the reference values, and the checked values binned against
      // them, on the value scale divided by the station's spread, so that
      // the counting cells keep their width of 0.02 of the spread and the
      // seasonal mean is fitted to values as siteprep fits it to the
      // station's own.
      const sample_plan::value_rounding& r = *plan.rounding;
      work.grid_values.resize(plan.slot.size());
      const rank_grid& ranks = normal_rank_grid();
      for (std::size_t t = 0; t < plan.slot.size(); ++t) {
        work.grid_values[t] = draw_on_grid(r.cells[r.cell_of[t]], r.grid, values[t], ranks).value;
        values[t] = static_cast<double>(work.grid_values[t]) / r.spread;
      }
    }
    bin_against_reference(plan, work, counts);
    return;
  }
  const std::uint8_t* const slot = plan.slot.data();
  std::int64_t* const count = counts.data();
  if (plan.rounding) {
    const sample_plan::value_rounding& r = *plan.rounding;
    const std::uint32_t* const cell_of = r.cell_of.data();
    const rank_grid& ranks = normal_rank_grid();
    simulate_series(plan, offsets, stream, [&r, &ranks, cell_of, slot, count](std::uint32_t t, double value) {
      ++count[slot[t] * bins + draw_on_grid(r.cells[cell_of[t]], r.grid, value, ranks).bin - 1];
    });
    return;
  }
  const rank_grid& grid = normal_rank_grid();
  simulate_series(plan, offsets, stream, [&grid, slot, count](std::uint32_t t, double value) {
    ++count[slot[t] * bins + rank_bin(value, grid) - 1];
  });
}

}  // namespace siteboot
