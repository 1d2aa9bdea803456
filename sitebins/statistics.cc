#include "statistics.h"

namespace {

constexpr float flat_frequency = 0.01f;
constexpr float bin_count = 100.0f;

float msd_term(float frequency) {
  const float departure = frequency / flat_frequency - 1.0f;
  return departure * departure / bin_count;
}

}  // namespace

float mean_squared_deviation(std::span<const float, n_bins> frequencies) {
  float sum = 0.0f;
  for (float f : frequencies) sum += msd_term(f);
  return sum;
}

void compute_frequencies_and_msd(const sitebins_parameters& p, sitebins_tables& tables) {
  for (const std::int32_t h : tables.hours) {
    auto& column = tables.freq[static_cast<std::size_t>(h)];
    const std::int32_t total = tables.total_number[static_cast<std::size_t>(h)];
    for (float& f : column) f = total >= 1 ? f / static_cast<float>(total) : p.miss;
    tables.msd[static_cast<std::size_t>(h)] = column[0] == p.miss ? p.miss : mean_squared_deviation(column);
  }

  auto& pooled = tables.freq[pooled_hour];
  float& pooled_msd = tables.msd[pooled_hour];
  pooled.fill(0.0f);
  pooled_msd = 0.0f;
  const float n_hours = static_cast<float>(tables.hours.count);
  for (int i = 0; i < n_bins; ++i) {
    const auto bin = static_cast<std::size_t>(i);
    for (const std::int32_t h : tables.hours) pooled[bin] = pooled[bin] + tables.freq[static_cast<std::size_t>(h)][bin] / n_hours;
    pooled_msd += msd_term(pooled[bin]);
  }

  // One hour without values leaves the pooled histogram without meaning.
  for (const std::int32_t h : tables.hours) {
    if (tables.freq[static_cast<std::size_t>(h)][0] == p.miss) {
      pooled.fill(p.miss);
      pooled_msd = p.miss;
    }
  }
}
