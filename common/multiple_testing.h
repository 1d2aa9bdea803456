// Many stations, many tests: the adjusted p-values (q-values) that bound the
// expected share of false discoveries among the stations called wrong, and
// the counts that a report gives per hour.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/bootstrap_tail.h"

namespace common {

enum class fdr_method {
  // Benjamini–Hochberg: for independent tests and positively dependent ones,
  // as neighbouring stations usually are.
  benjamini_hochberg,
  // Benjamini–Yekutieli: the BH q-values times c(m) = 1 + 1/2 + ... + 1/m,
  // valid under any dependence.
  benjamini_yekutieli,
};

// c(m) = 1 + 1/2 + ... + 1/m (0 for m = 0).
double harmonic_sum(std::size_t m);

// The q-value of each p-value, in the same order: the step-up
// min over j >= i of m p(j) / j over the p-values sorted ascending, capped at
// 1 (times c(m) for Benjamini–Yekutieli). Equal p-values get equal q-values.
// A NaN p-value is missing: it does not count in m and its q-value is NaN.
std::vector<double> q_values(std::span<const double> p_values, fdr_method method = fdr_method::benjamini_hochberg);

// The same over the p-values of bootstrap estimates (counted, tail estimates
// and bounds alike).
std::vector<double> q_values(std::span<const p_value_estimate> estimates,
                             fdr_method method = fdr_method::benjamini_hochberg);

// What the report says of one hour over the stations.
struct hour_discoveries {
  std::int32_t tested = 0;           // m: stations with a p-value
  std::int32_t significant = 0;      // p <= level
  double expected_by_chance = 0.0;   // level * m: how many would be by chance alone
  std::int32_t discoveries = 0;      // q <= level: those that remain at that false discovery rate
  std::int32_t tail_estimates = 0;   // p-values estimated from the tail (no sample reached them)
  std::int32_t bounds = 0;           // p-values held at the bound 1 / (N + 1)
  // The most samples_needed over the tail estimates and bounds: with that many
  // samples every p-value of the hour would have been counted (0 when none was needed).
  std::int64_t samples_needed = 0;
};

// Counts one hour's stations, `estimates` and their `q` in the same order
// (sizes equal); missing p-values (NaN) are left out.
hour_discoveries count_discoveries(std::span<const p_value_estimate> estimates, std::span<const double> q,
                                   double level = 0.05);

}  // namespace common
