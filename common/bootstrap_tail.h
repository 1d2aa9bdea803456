// The p-value of an observed statistic among bootstrap samples of it: counted
// as (b + 1) / (N + 1), or, where no sample reaches it (b = 0), estimated from
// a generalized Pareto distribution fitted to the largest samples (Knijnenburg
// et al. 2009), so that a station far beyond every sample is not held at 1/(N+1).
#pragma once

#include <cstdint>
#include <limits>
#include <span>

namespace common {

// (b + 1) / (N + 1) for b samples at least as large as the observed value
// among N: never 0, and a valid p-value under the null. NaN when N is 0.
double counted_p_value(std::int64_t at_least, std::int64_t samples);

// A generalized Pareto distribution of exceedances y >= 0:
// F(y) = 1 - (1 + shape y / scale)^(-1/shape), 1 - exp(-y / scale) at shape 0.
struct gpd {
  double shape = 0.0;  // xi: > 0 heavy tail, < 0 a tail that ends at scale / -shape
  double scale = 1.0;  // sigma > 0
};

// 1 - F(y): the chance of an exceedance of at least y; 0 beyond the end of a
// tail with negative shape.
double gpd_survival(const gpd& distribution, double y);

// Maximum-likelihood fit to exceedances (all >= 0, not all 0), with the shape
// kept above -1 where the likelihood has no maximum. False when there is no
// fit: fewer than two exceedances, or none above 0.
bool fit_gpd(std::span<const double> exceedances, gpd& fit);

// The Anderson–Darling statistic A² of the exceedances against the fitted
// distribution.
double anderson_darling(std::span<const double> exceedances, const gpd& fit);

// The upper 5 % point of A² when both parameters were fitted by maximum
// likelihood, for the fitted shape (held within -0.5 to 1 at the table's ends).
double anderson_darling_limit(double shape);

// How the tail is fitted. The exceedances are the largest samples above a
// threshold halfway between the last one taken and the next: at first
// min(start, N / 4), so that the threshold stays in the upper tail, then
// `step` fewer each time the fit is rejected, down to `fewest`.
//
// A fitted shape below 0 is a tail that ends. Fitted to a few hundred samples
// of a light tail (chi-square-like or normal) it is often far too short, and
// the estimate then falls to a hundredth of the true p-value. So by default a
// shape below 0 is replaced by the exponential tail of the same exceedances,
// the fit that maximises the likelihood over shapes >= 0: exact for an
// exponential tail, too large (the safe side) for a lighter one.
// `tail_may_end` keeps the free fit of Knijnenburg et al.
struct tail_settings {
  std::int32_t start = 250;
  std::int32_t step = 10;
  std::int32_t fewest = 50;
  bool tail_may_end = false;
};

enum class p_value_source {
  counted,        // (b + 1) / (N + 1), b > 0
  tail_estimate,  // b = 0: from the fitted tail
  bound,          // b = 0 and no accepted fit: 1 / (N + 1), an upper bound
};

struct p_value_estimate {
  double p = std::numeric_limits<double>::quiet_NaN();  // the p-value to show and to adjust
  p_value_source source = p_value_source::counted;
  std::int64_t at_least = 0;  // b: samples at least as large as the observed value
  std::int64_t samples = 0;   // N
  // Samples that would have made the tail estimate unnecessary: those with
  // which 10 samples are expected at least as large, ceil(10 / p); for a
  // bound, the least such number, 10 (N + 1). 0 when counted; held at the
  // largest 64-bit integer for an estimate too small for it.
  std::int64_t samples_needed = 0;
  // The accepted fit of a tail estimate.
  std::int32_t exceedances = 0;
  double threshold = std::numeric_limits<double>::quiet_NaN();
  gpd tail;
};

// The p-value of `observed` among `samples` (NaN samples count as smaller).
// NaN for a NaN observed value or no samples.
p_value_estimate estimate_p_value(std::span<const float> samples, double observed, const tail_settings& settings = {});
p_value_estimate estimate_p_value(std::span<const double> samples, double observed, const tail_settings& settings = {});

}  // namespace common
