// Rounded values: a value equal to a quantile goes to the bin above, so
// values and quantiles on one grid comb the rank histogram, and the null of
// smooth scores finds fault with every such station (siteboot's own null
// puts its values onto the grid instead: rounding_calibration_test.cc; with
// quantiles on the grid that are the same all year, as here, no null is
// calibrated and siteboot marks the station). Values spread within their
// rounding (dithered) and judged against the quantiles of the spread values
// are honest under the smooth null; undithered ones draw the warning.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "siteboot/normal_deviates.h"
#include "climate/random_stream.h"
#include "sitebins/observations.h"
#include "sitebins/quantile_table.h"
#include "tests/siteboot/simulated_network.h"
#include "tests/support/test_support.h"

namespace siteboot {
namespace {

constexpr float miss = -9990000.0f;
constexpr double step = 0.5;  // the rounding, in standard deviations of the values
constexpr int grid_reach = 24;  // grid points -12 to 12 sd: beyond them the normal holds nothing

double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The probability of each grid point k * step, k = -grid_reach .. grid_reach:
// a standard normal value rounded to the grid.
std::vector<double> grid_probabilities() {
  std::vector<double> p;
  for (int k = -grid_reach; k <= grid_reach; ++k) {
    p.push_back(normal_cdf((k + 0.5) * step) - normal_cdf((k - 0.5) * step));
  }
  return p;
}

// The 99 percentiles of the rounded values spread uniformly within ± half a
// step: their distribution function is linear within each step.
std::array<float, 99> dithered_quantiles() {
  const std::vector<double> p = grid_probabilities();
  std::array<float, 99> q{};
  double below = normal_cdf((-grid_reach - 0.5) * step);
  std::size_t k = 0;
  for (int j = 1; j <= 99; ++j) {
    const double level = j / 100.0;
    while (below + p[k] < level) below += p[k++];
    const double cell_start = (static_cast<double>(k) - grid_reach - 0.5) * step;
    q[static_cast<std::size_t>(j - 1)] = static_cast<float>(cell_start + step * (level - below) / p[k]);
  }
  return q;
}

// The 99 percentiles of the rounded values themselves: grid points, as
// quantiles estimated from rounded observations are.
std::array<float, 99> rounded_quantiles() {
  const std::vector<double> p = grid_probabilities();
  std::array<float, 99> q{};
  double up_to = normal_cdf((-grid_reach - 0.5) * step) + p[0];
  std::size_t k = 0;
  for (int j = 1; j <= 99; ++j) {
    while (up_to < j / 100.0) up_to += p[++k];
    q[static_cast<std::size_t>(j - 1)] = static_cast<float>((static_cast<double>(k) - grid_reach) * step);
  }
  return q;
}

// Independent standard normal values at hours 0, 6, 12, 18 of 365 days a
// year, rounded to the grid, and spread within ± half a step when `dithered`.
std::vector<float> station_values(int years, bool dithered, std::uint64_t seed) {
  climate::random_stream stream = climate::stream_for_sample(seed, std::uint64_t{1} << 32);
  const ziggurat_tables& z = ziggurat();
  std::vector<float> values;
  for (int t = 0; t < years * 365 * 4; ++t) {
    const double rounded = step * std::nearbyint(standard_normal(stream, z) / step);
    const double spread = dithered ? (climate::uniform_closed_open(stream) - 0.5) * step : 0.0;
    values.push_back(static_cast<float>(rounded) + static_cast<float>(spread));
  }
  return values;
}

// The quantile table of sitebins holding q at 1 January, hours 0, 6, 12, 18.
sitebins::quantile_table january_1_table(const std::array<float, 99>& q) {
  sitebins::quantile_table table(miss);
  for (const std::int32_t hour : {0, 6, 12, 18}) table.store(sitebins::quantile_cell(1, 1, hour), q);
  table.classify_rows();
  return table;
}

struct binned_station {
  station_series series;
  std::int64_t tied = 0;  // values equal to one of their quantiles, as sitebins counts them
};

// Each value binned as sitebins bins it, all at 1 January of its year.
binned_station bin_values(const std::vector<float>& values, const sitebins::quantile_table& table) {
  binned_station station;
  station.series.hour_count = 4;
  for (std::size_t t = 0; t < values.size(); ++t) {
    const std::int32_t slot = static_cast<std::int32_t>(t % 4);
    const common::date_hour time{1991 + static_cast<std::int32_t>(t / (365 * 4)), 1, 1, 6 * slot};
    const std::int32_t bin = sitebins::cell_rank_bin(table, time, values[t], miss);
    station.tied += sitebins::ties_with_a_quantile(table, time, values[t], bin) ? 1 : 0;
    station.series.slot.push_back(static_cast<std::uint8_t>(slot));
    station.series.bin.push_back(static_cast<std::uint8_t>(bin));
    station.series.year.push_back(time.year);
  }
  return station;
}

struct network_result {
  double share_pooled;  // of the pooled p-values at or below 0.05
  double share_tied;    // of all values, tied with a quantile
  double fewest_tied;   // the smallest share of tied values of one station
};

// 199 samples: (b + 1) / 200 of them at or above a continuous MSD give
// p <= 0.05 with probability 0.05 exactly.
network_result judge(bool dithered, const std::array<float, 99>& q, int stations) {
  const sitebins::quantile_table table = january_1_table(q);
  int small_p = 0;
  std::int64_t tied = 0, values = 0;
  double fewest_tied = 1.0;
  for (int s = 0; s < stations; ++s) {
    const std::uint64_t seed = 7000 + static_cast<std::uint64_t>(s);
    const binned_station station = bin_values(station_values(3, dithered, seed), table);
    const std::vector<float> p = station_p_values(station.series, null_kind::independent, 199, seed);
    small_p += p[4] <= 0.05f ? 1 : 0;
    const auto n = static_cast<std::int64_t>(station.series.bin.size());
    tied += station.tied;
    values += n;
    fewest_tied = std::min(fewest_tied, static_cast<double>(station.tied) / static_cast<double>(n));
  }
  return {static_cast<double>(small_p) / stations, static_cast<double>(tied) / static_cast<double>(values),
          fewest_tied};
}

TEST(RoundedValues, DitheredValuesAgainstTheQuantilesOfTheDitheredDistributionAreCalibrated) {
  const network_result dithered = judge(true, dithered_quantiles(), 400);
  std::printf("  dithered: p <= 0.05 at %.1f %% of 400 stations; %.3f %% of the values tied\n",
              100.0 * dithered.share_pooled, 100.0 * dithered.share_tied);
  EXPECT_GE(dithered.share_pooled, 0.02);
  EXPECT_LE(dithered.share_pooled, 0.08);
  EXPECT_LT(dithered.share_tied, 0.01);
}

TEST(RoundedValues, UnditheredValuesAgainstRoundedQuantilesAreCombedAndTied) {
  const network_result rounded = judge(false, rounded_quantiles(), 100);
  std::printf("  undithered: p <= 0.05 at %.1f %% of 100 stations; %.1f %% of the values tied\n",
              100.0 * rounded.share_pooled, 100.0 * rounded.share_tied);
  EXPECT_GT(rounded.fewest_tied, 0.01) << "every station is above the share that draws the warning";
  EXPECT_GT(rounded.share_pooled, 0.5) << "under the smooth null the comb, not the fit, decides";
}

// One such station through the real sitebins: the undithered values draw the
// warning, the dithered ones do not.
TEST(RoundedValues, SitebinsWarnsOfUnditheredValuesOnly) {
  struct row {
    const char* name;
    bool dithered;
    std::array<float, 99> q;
    bool warned;
  };
  const row rows[] = {{"undithered, rounded quantiles", false, rounded_quantiles(), true},
                      {"dithered, their own quantiles", true, dithered_quantiles(), false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tests::scratch_dir dir;
    std::string quantiles;
    for (const int hour : {0, 6, 12, 18}) {
      quantiles += "1 10.5 50.25 1 1 " + std::to_string(hour);
      for (const float v : r.q) {
        char text[32];
        std::snprintf(text, sizeof text, " %.9g", static_cast<double>(v));
        quantiles += text;
      }
      quantiles += "\n";
    }
    dir.write("q.txt", quantiles);
    std::string series;
    const std::vector<float> values = station_values(1, r.dithered, 99);
    for (std::size_t t = 0; t < values.size(); ++t) {
      char line[64];
      std::snprintf(line, sizeof line, "2000 1 1 %d %.9g\n", 6 * static_cast<int>(t % 4), static_cast<double>(values[t]));
      series += line;
    }
    dir.write("series.txt", series);
    dir.write("boot.txt", "1 0 0 1 0 0 0 0 0\n");
    const tests::program_result run =
        tests::run_program(SITEBINS_PATH, tests::param_group(tests::sitebins_keys()), dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.err;
    if (r.warned) {
      EXPECT_TRUE(run.err.starts_with("sitebins: warning: ")) << run.err;
      EXPECT_NE(run.err.find(" % of the values of infile 'series.txt' ("), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("siteboot rounds its samples as the values are rounded"), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
  }
}

}  // namespace
}  // namespace siteboot
