// The null models of the bootstrap: what a station whose quantiles are right
// would show, with the memory its own values show. The ranks of the
// station's values become normal scores; the model's parameters are
// estimated from them in time order; each sample is a Gaussian series of the
// same values, in time order, whose values fall into the rank bins of the 99
// standard normal percentiles.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "climate/random_stream.h"
#include "climate/seasonal_quantiles.h"
#include "common/reference_years.h"
#include "siteboot/year_correlation.h"
#include "siteboot/value_grid.h"

namespace siteboot {

// The selected values of a station, in the order of its file.
struct station_series {
  std::int32_t hour_count = 0;      // members of the hour set
  std::vector<std::uint8_t> slot;   // each value's hour, as its position in the hour set
  std::vector<std::uint8_t> bin;    // each value's rank bin, 1 ... 100
  std::vector<std::int32_t> year;   // each value's calendar year
  std::vector<std::int64_t> step;   // each value's time on the hour grid (grid_position)
};

// The number of values of each hour of the set, n(h).
std::vector<std::int64_t> values_per_hour(const station_series& series);

enum class null_kind { independent, ar1, ar1_year };

// "independent", "ar1", "ar1-year".
std::string_view null_name(null_kind kind);

// ar1-year needs the yearly means of at least this many years (with
// reference years, of both periods together); with fewer it falls back to ar1.
constexpr std::int32_t min_offset_years = 3;

// |phi| is kept at most this, so that the innovations keep a variance.
constexpr double phi_limit = 0.999;

// The correlation rho of the yearly offsets from one year to the next lies in
// [0, year_correlation_limit]. A station estimates its own only with at least
// own_year_correlation_years years: ten yearly means cannot.
constexpr double year_correlation_limit = 0.95;
constexpr std::int32_t own_year_correlation_years = 30;

// rho from the lag-one correlation r1 of Y yearly means (of one station, or
// the mean over a network), the variance s² of those means and its residual
// part r: r1 is biased low by about (1 + 4 r1) / Y, so rho_m = (r1 + 1/Y) /
// (1 - 4/Y); the residual part does not persist, so the offsets' own
// correlation is rho_m s² / (s² - r); 0 where s² - r <= 0 or Y <= 4; clamped
// to [0, year_correlation_limit].
double year_correlation_rule(double lag_one, std::int32_t years, double year_mean_variance, double residual_share);

// Yearly means around their own grand mean, as the rule above takes them:
// their variance (over Y - 1) and their lag-one correlation over the pairs of
// calendar years one apart, 0 when the means do not vary (their sum of
// squares at most 1e-20). For at least two means, `years` ascending.
struct yearly_mean_spread {
  double variance = 0.0;
  double lag_one = 0.0;
};
yearly_mean_spread spread_of_yearly_means(std::span<const double> means, std::span<const std::int32_t> years);

struct null_model {
  null_kind kind = null_kind::independent;  // as used: ar1 when ar1-year had fewer than three years
  double phi = 0.0;      // correlation of one step of the hour grid (of the residuals under ar1-year)
  double sigma2 = 1.0;   // variance of the AR(1) part (ar1-year; 1 under ar1)
  double tau2 = 0.0;     // variance of the yearly offsets (ar1-year)
  // What tau² comes from (ar1-year): the variance s² of the yearly means
  // around their own mean, the part r of it that the AR(1) residuals alone
  // give, and the lag-one correlation of the yearly means in calendar order.
  double year_mean_variance = 0.0;
  double residual_share = 0.0;
  double year_mean_lag_one = 0.0;
  double year_correlation = 0.0;  // rho of the yearly offsets (ar1-year)
  year_correlation_source year_correlation_from = year_correlation_source::too_few_years;
  double year_correlation_weight = 0.0;  // the weight of the station's own r1 where rho was shrunk
  std::int32_t years = 0;
  bool too_few_years = false;  // ar1-year was asked for and ar1 is used
  // Estimated from the checked and the reference years together (ar1-year
  // with reference years): the yearly means were taken about the mean of
  // their own period, `periods` of them (2, or 1 where every reference year
  // is also checked); year_mean_variance is their pooled variance over
  // Y - periods, residual_share its residual part, offsets_kept the share
  // of tau² it keeps, year_mean_freedom Satterthwaite's degrees of freedom.
  bool with_reference_years = false;
  std::int32_t periods = 1;
  double offsets_kept = 0.0;
  double year_mean_freedom = 0.0;
};

// Why ar1-year fell back to ar1, for reports and facts ("2 years: too few
// for yearly offsets, ar1-year needs at least 3"); empty where it did not.
std::string fallback_reason(const null_model& model);

// The reference years whose values the station's quantiles were estimated
// from (siteprep quantiles), and the window of days of that estimate.
struct reference_values {
  station_series series;        // the values of the reference years, hours of the set only, binned
                                // against the quantiles made from them
  std::int32_t step_hours = 6;  // the hour grid of the steps of both series (grid_step_hours)
  std::int32_t window = common::preset_reference_window;  // ± days around each calendar day
};

// Estimates the parameters of the chosen null from the station's normal
// scores, taken in time order whatever the file order. Neighbours k steps of
// the hour grid apart (across gaps, or daily values in a six-hourly set)
// estimate phi^k: phi minimises the squared error of each value predicted
// from its neighbour, sum over pairs of (d(t + k) - phi^k d(t))², with d(t)²
// counted half at each end of the pair.
// ar1: d are the scores less their mean, pairs are all neighbours.
// ar1-year: d are the scores less their calendar year's mean (the residuals),
// pairs are neighbours within a year, sigma² is their variance; the yearly
// offsets follow an AR(1) across years with correlation rho (given in
// `year_correlation`, clamped to [0, year_correlation_limit]; else shrunk
// toward a network's prior; else year_correlation_rule with at least
// own_year_correlation_years years, else 0: pick_year_correlation), and
// tau² = (s² - r) / c, at least 0, where r is the mean of sigma² / n_y
// (1 + phi) / (1 - phi) over the years and c = 1 - 2 / (Y (Y - 1)) sum_k
// (Y - k) rho^k the share of tau² that Y yearly means keep in their spread. With fewer than min_offset_years years: ar1.
// With `reference` (ar1-year only), the checked and the reference years
// estimate the model together: phi and sigma² from the residuals of both,
// tau² from the yearly means of each period about that period's own mean
// and the station's own rho from pairs of years within a period, so that a
// shift between the periods, the fault under test, enters neither; the
// years of both periods count towards min_offset_years.
null_model estimate_null_model(null_kind kind, const station_series& series,
                               const year_correlation_choice& year_correlation,
                               const reference_values* reference = nullptr);
null_model estimate_null_model(null_kind kind, const station_series& series,
                               std::optional<double> year_correlation = std::nullopt,
                               const reference_values* reference = nullptr);

// The anomalies of each sample's reference years are counted in cells of
// this width on the normal scale of the null (unit variance), from
// reference_cells_low on, the outer cells taking what lies beyond ±6. A
// percentile read from the counts is off by less than a cell's width, and by
// far less where a cell holds several values; its sampling error from a
// ±15-day window of 30 years is 0.04 (median) to 0.12 (1st and 99th
// percentiles) on that scale. Finer cells cost time in every calendar cell.
constexpr double reference_cell_width = 0.02;
constexpr double reference_cells_low = -6.0;
constexpr std::int32_t reference_cells = 600;

// What the simulation of one sample needs, prepared once for all samples.
// Values are in time order; units are those of the whole series' sd.
struct sample_plan {
  null_kind kind = null_kind::independent;
  std::int32_t hour_count = 0;
  std::vector<std::int64_t> values_per_hour;
  std::vector<std::uint8_t> slot;  // each value's hour, in time order
  // A stretch of values one step apart (within one calendar year under
  // ar1-year); its first value follows the last of the previous run as
  // e = carry e + fresh eps, the first run's from the stationary start.
  struct year_run {
    std::uint32_t begin, end;
    std::uint32_t year_index;
    double carry, fresh;
  };
  std::vector<year_run> runs;
  double phi = 0.0;
  double innovation_sd = 0.0;  // sd of the AR(1) part times sqrt(1 - phi²)
  // ar1-year: the offsets, year by year in calendar order: a(y) = carry a(y
  // - 1) + fresh eta; the weight of each year in the record mean (its share of
  // the values); and the draw of the record mean (see simulate_sample).
  struct year_link {
    double carry, fresh, weight;
  };
  std::vector<year_link> years;
  double year_mean_variance = 0.0;  // s², in units of the scores
  double freedom = 0.0;             // Satterthwaite's degrees of freedom of s²
  double record_mean_factor = 0.0;  // variance of the record mean per unit of V*, in the series' units
  double series_mean_variance = 0.0;  // what the AR(1) part alone gives the record mean, same units
  // A model estimated with its reference years: each sample draws tau²* =
  // (V* - r) / c from V*, and the offsets of both periods with it (fresh
  // above is then per unit of tau²*, in the series' units).
  struct drawn_offsets {
    double residual_share;  // r, in units of the scores
    double kept;            // c, the share of tau² that the pooled s² keeps
    double unit;            // 1 / (sigma² + tau²): scores to the series' units
  };
  std::optional<drawn_offsets> offsets_drawn;
  // With reference years the series in time order holds the checked values
  // and the reference values (a value of both once); each sample estimates
  // the quantiles of every calendar cell from its reference values and bins
  // its checked values against them.
  struct reference_estimate {
    std::int32_t window = 0;
    // The values of each cell (slot * 365 + day position) in time order:
    // reference values in reference_values[reference_begin[c] ...
    // reference_begin[c + 1]), likewise the checked ones.
    std::vector<std::uint32_t> reference_values, reference_begin;
    std::vector<std::uint32_t> checked_values, checked_begin;
  };
  std::optional<reference_estimate> reference;
  // Rounded values (value_grid.h): each simulated score becomes a value of
  // its cell, goes onto the station's grid and is binned against the cell's
  // quantiles, as sitebins bins the station's own values.
  struct value_rounding {
    value_grid grid;
    std::vector<cell_scale> cells;
    // The index into cells of each month, day and hour, numbered as sitebins
    // numbers its cells: ((month - 1) * 31 + day - 1) * 24 + hour.
    std::vector<std::uint32_t> cell_at;
    std::array<std::int32_t, 24> hour_of_slot{};
    std::int32_t step_hours = 6;
    // With reference years the quantiles are re-estimated on the value scale
    // divided by this spread, so that the counting cells of the estimate
    // keep their width in units of the values' spread.
    double spread = 1.0;
    std::vector<std::uint32_t> cell_of;  // each simulated value's cell, in time order (set by plan_samples_on_grid)
  };
  std::optional<value_rounding> rounding;
};

// The plan of the samples of the station's values; with `reference`, the
// samples also simulate the reference years, jointly with the checked years.
sample_plan plan_samples(const null_model& model, const station_series& series,
                         const reference_values* reference = nullptr);

// plan_samples with the rounding: the values of the series (and of the
// reference years) are simulated as under plan_samples, then put onto the
// grid through the quantiles of their cells. The independent null becomes
// an AR(1) series with phi 0, whose values can be put onto the grid one by one.
sample_plan plan_samples_on_grid(const null_model& model, const station_series& series,
                                 const reference_values* reference, sample_plan::value_rounding rounding);

// The working space of simulate_sample, kept from sample to sample.
struct sample_workspace {
  std::vector<double> offsets;
  std::vector<double> values;             // the simulated values in time order (reference years)
  std::vector<float> grid_values;         // the same on the value grid (reference years with rounding)
  std::vector<std::int32_t> cells;        // each reference value's cell of the normal scale
  std::vector<std::int32_t> window_counts;  // the reference values of the window per cell
  std::size_t positions_of = 0;             // the number of values whose percentile positions are kept
  climate::weibull_positions positions{};
};

// Rank bin counts of one bootstrap sample: counts[slot * 100 + bin - 1],
// set (not added to) for every hour of the set. The AR(1) series runs in time
// order through the gaps. Under ar1-year the offsets have the estimated tau²,
// but the level of the whole record is uncertain with Y years, and using the
// data twice (a drawn tau²* for the offsets) would add offsets where there are
// none: so each sample draws the variance of the yearly means, V* = nu s² /
// chi²(nu), with nu Satterthwaite's degrees of freedom of s² under the
// offsets' and residuals' covariance, and sets the record mean to a draw
// G* ~ N(0, V* / Y (1 + 2 sum_k (1 - k/Y) rho^k)) by moving every offset by
// G* less the drawn offsets' mean. The AR(1) part brings a record mean of
// its own, independent of the offsets, so G* takes only the rest of that
// variance (none where the AR(1) part alone gives more): the sample's record
// mean then has the drawn spread without a second pass over the sample.
// With reference years the values are binned against the quantiles that
// siteprep's estimator gives the sample's own reference values, on the
// null's normal scale, instead of the standard normal percentiles. There the
// test is of the checked years against the reference years, and what decides
// it is the gap between the two periods' means, whose spread ten checked
// years or so know only roughly: a model estimated with its reference years
// (offsets_drawn) draws V* as above, from s² pooled within the periods, and
// the offsets of all years with tau²* = max(0, (V* - r) / c). The gap of the sample's period means then has about the variance
// V* (1/Y_r + 1/Y_c), as a t-test would take it. This adds no offsets where
// there are none: with none, s² estimates r and V* spreads about it by
// exactly the uncertainty of s²; and the spread that tau²* adds within the
// periods widens the sample's reference years as much as its checked years,
// so the quantiles re-estimated from them take it up. (Without reference
// years the quantiles are fixed, and offsets from tau²* would widen the
// histogram itself: there only the record mean is drawn.) Moving the record
// mean would move both periods alike, so there is none.
// With rounding (plan.rounding) every score becomes a value on the
// station's grid first, as plan_samples_on_grid says.
void simulate_sample(const sample_plan& plan, climate::random_stream& stream, std::span<std::int64_t> counts,
                     sample_workspace& work);

}  // namespace siteboot
