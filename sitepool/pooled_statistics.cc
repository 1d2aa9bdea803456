#include "sitepool/pooled_statistics.h"

#include <cmath>

namespace sitepool {

void accumulate_record(pooled_statistics& stats, std::int32_t hour, float p_value,
                       std::span<const float, common::n_bins> freq, std::int32_t nbins_p, float miss) {
  stats.n_per_hour[hour] += 1;

  auto& q = stats.q_pooled[hour];
  for (std::int32_t i = 0; i < common::n_bins; ++i) q[i] += freq[i];

  // A p-value below 0 (the missing code among them) has no bin; it is left out
  // of the histogram as the counters below leave out missing values.
  if (!(p_value < 0.0f)) {
    const float bins = static_cast<float>(nbins_p);
    const float x = 1.0f + p_value * bins;
    // x < bins fails for a NaN, which therefore lands in the last bin.
    const float b = x < bins ? x : bins;
    const auto bin = static_cast<std::int32_t>(b);
    stats.p_hist[hour][bin - 1] += 1.0f;
  }

  const bool present = std::fabs(p_value) < std::fabs(miss);
  if (p_value <= 0.001f && present) stats.p_le_001[hour] += 1.0f;
  if (p_value <= 0.01f && present) stats.p_le_01[hour] += 1.0f;
  if (p_value <= 0.05f && present) stats.p_le_05[hour] += 1.0f;
}

void normalise_statistics(pooled_statistics& stats, const common::hour_set& hours, std::int32_t nbins_p) {
  for (const std::int32_t h : hours) {
    const float n = static_cast<float>(stats.n_per_hour[h]);
    for (float& q : stats.q_pooled[h]) q = q / n;
    for (std::int32_t i = 0; i < nbins_p; ++i) stats.p_hist[h][i] = stats.p_hist[h][i] / n;
    stats.p_le_001[h] = stats.p_le_001[h] / n;
    stats.p_le_01[h] = stats.p_le_01[h] / n;
    stats.p_le_05[h] = stats.p_le_05[h] / n;
  }
}

axis_limits compute_axis_limits(const pooled_statistics& stats, std::int32_t nbins_p) {
  axis_limits limits;
  const float bins = static_cast<float>(nbins_p);
  const auto& p_hist = stats.p_hist[common::pooled_hour];
  for (std::int32_t i = 0; i < nbins_p; ++i) {
    if (p_hist[i] > limits.p / bins) limits.p = bins * p_hist[i];
  }
  limits.p = limits.p * 1.02f;

  for (const float q : stats.q_pooled[common::pooled_hour]) {
    if (q > limits.q / 100.0f) limits.q = 100.0f * q;
  }
  limits.q = limits.q * 1.02f;
  return limits;
}

}  // namespace sitepool
