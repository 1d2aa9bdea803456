#include "tests/siteboot/simulated_network.h"

#include <algorithm>
#include <cmath>

#include "siteboot/normal_deviates.h"
#include "siteboot/normal_ranks.h"
#include "siteboot/sample_msds.h"

namespace siteboot {

namespace {

constexpr float miss = -9990000.0f;

// Kolmogorov-Smirnov distance of p-values from the uniform distribution.
double ks_distance(std::vector<double> p) {
  std::sort(p.begin(), p.end());
  const double n = static_cast<double>(p.size());
  double d = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    d = std::max({d, p[i] - static_cast<double>(i) / n, static_cast<double>(i + 1) / n - p[i]});
  }
  return d;
}

}  // namespace

station_series simulate_station(const station_climate& climate, std::uint64_t seed) {
  // The stations draw from seeds far from those of the bootstrap samples.
  random_stream stream = stream_for_sample(seed, 1u << 31);
  const ziggurat_tables& z = ziggurat();
  const rank_grid& grid = normal_rank_grid();
  const double total_sd = std::sqrt(1.0 + climate.offset_sd * climate.offset_sd);
  const double innovation_sd = std::sqrt(1.0 - climate.phi * climate.phi);
  station_series series;
  series.hour_count = 4;
  double e = standard_normal(stream, z);
  for (int y = 0; y < climate.years; ++y) {
    const double a = climate.offset_sd * standard_normal(stream, z);
    for (int t = 0; t < 365 * 4; ++t) {
      if (y > 0 || t > 0) e = climate.phi * e + innovation_sd * standard_normal(stream, z);
      const double value = (a + e) / total_sd * climate.scale + climate.shift;
      series.slot.push_back(static_cast<std::uint8_t>(t % 4));
      series.bin.push_back(static_cast<std::uint8_t>(rank_bin(value, grid)));
      series.year.push_back(1991 + y);
    }
  }
  return series;
}

common::hour_set six_hourly() {
  common::hour_set hours;
  hours.count = 4;
  hours.members[0] = 0;
  hours.members[1] = 6;
  hours.members[2] = 12;
  hours.members[3] = 18;
  return hours;
}

std::vector<float> station_p_values(const station_series& series, null_kind null, std::int64_t samples,
                                    std::uint64_t seed) {
  const common::hour_set hours = six_hourly();
  std::vector<std::int64_t> counts(400, 0);
  for (std::size_t t = 0; t < series.bin.size(); ++t) ++counts[series.slot[t] * 100u + series.bin[t] - 1u];
  std::vector<float> observed(5);
  msds_of_counts(counts, hours, miss, observed);

  const sample_plan plan = plan_samples(estimate_null_model(null, series), series);
  std::vector<float> rows(static_cast<std::size_t>(samples) * 5);
  compute_sample_msds(plan, hours, miss, seed, 1, rows, 2);
  // As sitebins: the share of samples whose MSD is at least the observed one,
  // counted and divided in 32-bit floats.
  std::vector<float> p(5, 0.0f);
  for (std::int64_t s = 0; s < samples; ++s) {
    for (int h = 0; h < 5; ++h) {
      if (rows[static_cast<std::size_t>(s) * 5 + h] >= observed[h]) p[h] += 1.0f;
    }
  }
  for (float& v : p) v /= static_cast<float>(samples);
  return p;
}

network_summary judge_network(const station_climate& climate, null_kind null, int stations, std::int64_t samples,
                              std::uint64_t seed) {
  std::vector<double> hourly, pooled;
  for (int s = 0; s < stations; ++s) {
    const station_series series = simulate_station(climate, seed * 1000 + s);
    const std::vector<float> p = station_p_values(series, null, samples, seed * 1000 + s);
    for (int h = 0; h < 4; ++h) hourly.push_back(p[h]);
    pooled.push_back(p[4]);
  }
  const auto share = [](const std::vector<double>& p) {
    return static_cast<double>(std::count_if(p.begin(), p.end(), [](double v) { return v <= 0.05; })) /
           static_cast<double>(p.size());
  };
  return {share(hourly), share(pooled), ks_distance(pooled), ks_distance(hourly), stations};
}

}  // namespace siteboot
