/*
 * Turns counts per hour into frequencies, averages those into the pooled histogram, and scores
 * each histogram by its departure from flat. An hour without values carries miss through its own
 * column and then through the whole pooled one. miss must lie outside 0..1, because comparing bin
 * 0 with it is how such an hour is recognised.
 */
#include "sitebins/statistics.h"

namespace sitebins {

namespace {

constexpr float flat_frequency = 0.01f;
constexpr float bin_count = 100.0f;

float msd_term(float frequency) {
  const float departure = frequency / flat_frequency - 1.0f;
  // Dividing each term makes the plain sum a mean: a frequency of 0.03 gives 2 squared over 100,
  // or 0.04.
  return departure * departure / bin_count;
}

}  // namespace

float mean_squared_deviation(std::span<const float, common::n_bins> frequencies) {
  float sum = 0.0f;
  for (float f : frequencies) sum += msd_term(f);
  return sum;
}

rank_histograms compute_histograms(const hour_counts& counts, const common::hour_set& hours, float miss) {
  rank_histograms result;
  for (const std::int32_t h : hours) {
    const auto hour = static_cast<std::size_t>(h);
    auto& column = result.freq[hour];
    const std::int32_t total = counts.total_number[hour];
    for (std::size_t bin = 0; bin < column.size(); ++bin) {
      column[bin] = total >= 1 ? counts.bins[hour][bin] / static_cast<float>(total) : miss;
    }
    result.total_number[hour] = total;
    result.msd[hour] = column[0] == miss ? miss : mean_squared_deviation(column);
  }
  result.total_number[common::pooled_hour] = counts.total_number_pooled;

  auto& pooled = result.freq[common::pooled_hour];
  float& pooled_msd = result.msd[common::pooled_hour];
  const float n_hours = static_cast<float>(hours.count);
  for (std::size_t bin = 0; bin < pooled.size(); ++bin) {
    // Hours weigh alike however many values they hold: 0.02 and 0 give 0.01. An empty set never
    // reaches the division.
    for (const std::int32_t h : hours) pooled[bin] = pooled[bin] + result.freq[static_cast<std::size_t>(h)][bin] / n_hours;
    pooled_msd += msd_term(pooled[bin]);
  }

  // One hour without values leaves the pooled histogram without meaning.
  for (const std::int32_t h : hours) {
    if (result.freq[static_cast<std::size_t>(h)][0] == miss) {
      pooled.fill(miss);
      pooled_msd = miss;
    }
  }
  return result;
}

}  // namespace sitebins
