/*
 * Turns p-values into step-up q-values and tallies one hour's stations against a level. The
 * overload for estimates only collects their p-values and passes them on; results come back in
 * input order, so count_discoveries can pair each estimate with its q-value by index.
 */
#include "common/multiple_testing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace common {

double harmonic_sum(std::size_t m) {
  double sum = 0.0;
  // From the smallest term up, so that the small terms are not lost.
  for (std::size_t i = m; i >= 1; --i) sum += 1.0 / static_cast<double>(i);
  return sum;
}

std::vector<double> q_values(std::span<const double> p_values, fdr_method method) {
  // Missing p-values never enter the order below, so they keep this NaN.
  std::vector<double> q(p_values.size(), std::numeric_limits<double>::quiet_NaN());
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < p_values.size(); ++i) {
    if (!std::isnan(p_values[i])) order.push_back(i);
  }
  // NaN has to be gone by now, since it would break the ordering that the sort relies on.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p_values[a] < p_values[b]; });
  const std::size_t m = order.size();
  const double factor = method == fdr_method::benjamini_yekutieli ? harmonic_sum(m) : 1.0;
  // Step up from the largest p-value: each q is the least m c p(j) / j from its rank on.
  double running = 1.0;
  for (std::size_t rank = m; rank >= 1; --rank) {
    const std::size_t i = order[rank - 1];
    // For p = 0.01, 0.04, 0.03 with a factor of 1, rank 3 gives 0.04, rank 2 gives 0.045 but keeps
    // 0.04, and rank 1 gives 0.03.
    const double scaled = static_cast<double>(m) * factor * p_values[i] / static_cast<double>(rank);
    running = std::min(running, scaled);
    q[i] = running;
  }
  return q;
}

std::vector<double> q_values(std::span<const p_value_estimate> estimates, fdr_method method) {
  std::vector<double> p;
  p.reserve(estimates.size());
  for (const p_value_estimate& e : estimates) p.push_back(e.p);
  return q_values(p, method);
}

hour_discoveries count_discoveries(std::span<const p_value_estimate> estimates, std::span<const double> q,
                                   double level) {
  hour_discoveries counts;
  for (std::size_t i = 0; i < estimates.size(); ++i) {
    const p_value_estimate& e = estimates[i];
    if (std::isnan(e.p)) continue;
    counts.tested += 1;
    counts.significant += e.p <= level;
    // An estimate beyond the end of q counts as tested but not as a discovery.
    counts.discoveries += i < q.size() && q[i] <= level;
    counts.tail_estimates += e.source == p_value_source::tail_estimate;
    counts.bounds += e.source == p_value_source::bound;
    counts.samples_needed = std::max(counts.samples_needed, e.samples_needed);
  }
  counts.expected_by_chance = level * static_cast<double>(counts.tested);
  return counts;
}

}  // namespace common
