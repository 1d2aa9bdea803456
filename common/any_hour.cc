/*
 * Reduces the hours of a bootstrap table to one statistic per sample, the largest MSD relative to
 * its hour's median, and does the same for the station's observed MSDs. Both sides use the same
 * hours and the same medians, which keeps them comparable when any_hour_p_value hands them to
 * estimate_p_value.
 */
#include "common/any_hour.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/run_error.h"

namespace common {

namespace {

// The median of the MSDs that are not missing (the mean of the middle two
// for an even count); NaN when there are none.
double median_msd(std::span<const float> column, float miss) {
  std::vector<double> values;
  values.reserve(column.size());
  for (const float v : column) {
    if (!is_missing_msd(v, miss)) values.push_back(v);
  }
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  const std::size_t middle = values.size() / 2;
  // nth_element leaves nothing larger before the middle, so for an even count the lower of the two
  // middle values is the maximum of that front part.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  return 0.5 * (lower + upper);
}

}  // namespace

any_hour_statistics compute_any_hour_statistics(const bootstrap_msd_table& table, std::span<const float> observed,
                                                float miss) {
  // The last column is the pooled MSD, which takes no part here.
  const std::size_t hour_count = table.columns.empty() ? 0 : table.columns.size() - 1;
  if (observed.size() != hour_count) {
    throw run_error("the any-hour p-value needs an observed MSD for each of the " + std::to_string(hour_count) +
                    " hours of the bootstrap MSD file, not " + std::to_string(observed.size()));
  }
  any_hour_statistics result;
  const std::size_t samples = static_cast<std::size_t>(table.samples);
  // Minus infinity lets the first MSD present win the maximum; a sample missing in every hour used
  // keeps it.
  result.samples.assign(samples, -std::numeric_limits<double>::infinity());
  for (std::size_t h = 0; h < hour_count; ++h) {
    if (is_missing_msd(observed[h], miss)) continue;
    const double median = median_msd(table.columns[h], miss);
    // Written as a negation so that the NaN of an hour without bootstrap MSDs is skipped along
    // with a median of zero.
    if (!(median > 0.0)) continue;
    result.hours_used += 1;
    const double scaled = static_cast<double>(observed[h]) / median;
    // The observed maximum starts as NaN, which compares false with everything, so the first hour
    // used has to be let in explicitly. Scaled values of 3 (6 over a median of 2) and 5 (5 over 1)
    // give 5.
    if (std::isnan(result.observed) || scaled > result.observed) result.observed = scaled;
    for (std::size_t s = 0; s < samples; ++s) {
      const float msd = table.columns[h][s];
      if (!is_missing_msd(msd, miss)) result.samples[s] = std::max(result.samples[s], static_cast<double>(msd) / median);
    }
  }
  return result;
}

p_value_estimate any_hour_p_value(const bootstrap_msd_table& table, std::span<const float> observed, float miss,
                                  const tail_settings& settings) {
  const any_hour_statistics statistics = compute_any_hour_statistics(table, observed, miss);
  return estimate_p_value(std::span<const double>(statistics.samples), statistics.observed, settings);
}

}  // namespace common
