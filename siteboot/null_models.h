// The null models of the bootstrap: what a station whose quantiles are right
// would show, with the memory its own values show. The ranks of the
// station's values become normal scores; the model's parameters are
// estimated from them; each sample is a Gaussian series of the same length
// whose values fall into the rank bins of the 99 standard normal percentiles.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "siteboot/random_stream.h"

namespace siteboot {

// The selected values of a station, in the order of its file.
struct station_series {
  std::int32_t hour_count = 0;      // members of the hour set
  std::vector<std::uint8_t> slot;   // each value's hour, as its position in the hour set
  std::vector<std::uint8_t> bin;    // each value's rank bin, 1 ... 100
  std::vector<std::int32_t> year;   // each value's calendar year
};

// The number of values of each hour of the set, n(h).
std::vector<std::int64_t> values_per_hour(const station_series& series);

enum class null_kind { independent, ar1, ar1_year };

// "independent", "ar1", "ar1-year".
std::string_view null_name(null_kind kind);

// |phi| is kept at most this, so that the innovations keep a variance.
constexpr double phi_limit = 0.999;

struct null_model {
  null_kind kind = null_kind::independent;  // as used: ar1 when ar1-year had fewer than three years
  double phi = 0.0;      // lag-one correlation of the series (of the residuals under ar1-year)
  double sigma2 = 1.0;   // variance of the AR(1) part (ar1-year; 1 under ar1)
  double tau2 = 0.0;     // variance of the yearly offsets (ar1-year)
  // What tau² comes from (ar1-year): the variance of the yearly means around
  // their own mean, and the part of it that the AR(1) residuals alone give.
  double year_mean_variance = 0.0;
  double residual_share = 0.0;
  std::int32_t years = 0;
  bool too_few_years = false;  // ar1-year was asked for and ar1 is used
};

// Estimates the parameters of the chosen null from the station's normal scores.
// ar1: phi is the lag-one correlation of the scores in file order.
// ar1-year: the scores less their calendar year's mean are the residuals; phi
// comes from their lag-one pairs within a year, sigma² is their variance, and
// tau² is the variance of the yearly means around their own mean less what
// the AR(1) residuals alone give them, sigma² / n_y (1 + phi) / (1 - phi) for
// a year of n_y values, and at least 0. With fewer than three years: ar1.
null_model estimate_null_model(null_kind kind, const station_series& series);

// What the simulation of one sample needs, prepared once for all samples.
struct sample_plan {
  null_kind kind = null_kind::independent;
  std::int32_t hour_count = 0;
  std::vector<std::int64_t> values_per_hour;
  std::vector<std::uint8_t> slot;
  struct year_run {  // a stretch of consecutive values of one calendar year
    std::uint32_t begin, end;
    std::uint32_t year_index;
  };
  std::vector<year_run> runs;
  std::int32_t year_count = 0;
  double phi = 0.0;
  double start_sd = 1.0;       // sd of the AR(1) part, in units of the whole series' sd
  double innovation_sd = 0.0;  // start_sd * sqrt(1 - phi²)
  double offset_sd = 0.0;      // sd of the yearly offsets, same units
  // ar1-year: tau² is estimated from only as many yearly means as there are
  // years, so each sample draws its own tau² from what the observed
  // variance of the yearly means allows (see simulate_sample).
  double sigma2 = 0.0;
  double year_mean_variance = 0.0;
  double residual_share = 0.0;
};

sample_plan plan_samples(const null_model& model, const station_series& series);

// Rank bin counts of one bootstrap sample: counts[slot * 100 + bin - 1],
// set (not added to) for every hour of the set. Under ar1-year the sample
// first draws its variance of the yearly means, V* = (Y - 1) s² / chi²(Y - 1)
// with s² the observed one, and uses tau²* = max(0, V* - sigma² / n_y
// (1 + phi) / (1 - phi)) for its offsets: with ten years, a plug-in tau²
// makes the null's MSDs too narrow and small p-values too frequent. phi and
// sigma² come from thousands of values and are kept as estimated.
void simulate_sample(const sample_plan& plan, random_stream& stream, std::span<std::int64_t> counts,
                     std::vector<double>& offsets);

}  // namespace siteboot
