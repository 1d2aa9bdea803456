#include "siteboot/null_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "siteboot/normal_deviates.h"
#include "siteboot/normal_ranks.h"

namespace siteboot {
namespace {

// A station whose quantiles are right: six-hourly values (four hours of the
// set) of an AR(1) series plus an offset per year, shifted by `shift`,
// binned among the percentiles of their own distribution.
station_series simulated_station(int years, double phi, double offset_sd, double shift, std::uint64_t seed) {
  random_stream stream = stream_for_sample(seed, 0);
  const ziggurat_tables& z = ziggurat();
  const double sd = std::sqrt(1.0 + offset_sd * offset_sd);
  station_series series;
  series.hour_count = 4;
  double e = standard_normal(stream, z);
  for (int y = 0; y < years; ++y) {
    const double a = offset_sd * standard_normal(stream, z);
    for (int t = 0; t < 365 * 4; ++t) {
      e = phi * e + std::sqrt(1.0 - phi * phi) * standard_normal(stream, z);
      series.slot.push_back(static_cast<std::uint8_t>(t % 4));
      series.bin.push_back(static_cast<std::uint8_t>(rank_bin((a + e) / sd + shift, normal_rank_grid())));
      series.year.push_back(1981 + y);
    }
  }
  return series;
}

TEST(NullModels, Ar1EstimatesTheLagOneCorrelation) {
  struct row {
    double phi;
  };
  for (const double phi : {0.0, 0.5, 0.9, 0.98}) {
    SCOPED_TRACE("phi = " + std::to_string(phi));
    const null_model model = estimate_null_model(null_kind::ar1, simulated_station(20, phi, 0.0, 0.0, 11));
    EXPECT_EQ(model.kind, null_kind::ar1);
    // The binning into 100 ranks lowers the correlation a little.
    EXPECT_NEAR(model.phi, phi * 0.99, 0.02);
  }
}

// 40 years of values with yearly offsets of sd 0.3 (tau² = 0.09 of 1.09):
// phi from pairs within a year, sigma² and tau² in the units of the scores;
// a constant shift of the whole series changes neither.
TEST(NullModels, Ar1YearSeparatesTheYearlyOffsets) {
  const station_series series = simulated_station(40, 0.9, 0.3, 0.0, 12);
  const null_model model = estimate_null_model(null_kind::ar1_year, series);
  EXPECT_EQ(model.kind, null_kind::ar1_year);
  EXPECT_EQ(model.years, 40);
  EXPECT_NEAR(model.phi, 0.89, 0.02);
  EXPECT_NEAR(model.sigma2, 1.0 / 1.09, 0.05);
  EXPECT_NEAR(model.tau2, 0.09 / 1.09, 0.04);

  const null_model shifted = estimate_null_model(null_kind::ar1_year, simulated_station(40, 0.9, 0.3, 0.3, 12));
  EXPECT_NEAR(shifted.tau2, model.tau2, 0.01);
  EXPECT_NEAR(shifted.phi, model.phi, 0.01);

  // Without offsets tau² is near 0 and never below.
  const null_model none = estimate_null_model(null_kind::ar1_year, simulated_station(40, 0.9, 0.0, 0.0, 13));
  EXPECT_GE(none.tau2, 0.0);
  EXPECT_LT(none.tau2, 0.01);
}

TEST(NullModels, Ar1YearFallsBackToAr1WithFewerThanThreeYears) {
  const station_series series = simulated_station(2, 0.9, 0.3, 0.0, 14);
  const null_model model = estimate_null_model(null_kind::ar1_year, series);
  EXPECT_EQ(model.kind, null_kind::ar1);
  EXPECT_TRUE(model.too_few_years);
  EXPECT_EQ(model.years, 2);
  EXPECT_EQ(model.phi, estimate_null_model(null_kind::ar1, series).phi);
}

// Degenerate stations: no values, one value, every value in one bin.
TEST(NullModels, DegenerateSeriesGiveUsableModels) {
  station_series empty;
  empty.hour_count = 2;
  for (const null_kind kind : {null_kind::independent, null_kind::ar1, null_kind::ar1_year}) {
    const null_model model = estimate_null_model(kind, empty);
    EXPECT_EQ(model.phi, 0.0);
  }
  station_series flat;
  flat.hour_count = 1;
  for (int y = 0; y < 5; ++y) {
    for (int t = 0; t < 10; ++t) {
      flat.slot.push_back(0);
      flat.bin.push_back(37);
      flat.year.push_back(2000 + y);
    }
  }
  const null_model model = estimate_null_model(null_kind::ar1_year, flat);
  EXPECT_EQ(model.phi, 0.0);
  EXPECT_EQ(model.tau2, 0.0);
  EXPECT_GT(model.sigma2 + model.tau2, 0.0);
  std::vector<std::int64_t> counts(100);
  std::vector<double> offsets;
  random_stream stream = stream_for_sample(1, 1);
  simulate_sample(plan_samples(model, flat), stream, counts, offsets);
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::int64_t{0}), 50);
}

// Every null keeps each hour's number of values, whatever the order of the
// hours and years in the file.
TEST(NullModels, SamplesKeepTheValuesOfEachHour) {
  station_series series;
  series.hour_count = 3;
  const int years[] = {2001, 2001, 1999, 2003, 2003, 2003, 1999, 2001, 2002, 2002};
  const std::uint8_t slots[] = {0, 2, 2, 1, 0, 0, 2, 1, 0, 2};
  for (int i = 0; i < 10; ++i) {
    series.slot.push_back(slots[i]);
    series.bin.push_back(static_cast<std::uint8_t>(1 + 11 * i));
    series.year.push_back(years[i]);
  }
  EXPECT_EQ(values_per_hour(series), (std::vector<std::int64_t>{4, 2, 4}));
  for (const null_kind kind : {null_kind::independent, null_kind::ar1, null_kind::ar1_year}) {
    SCOPED_TRACE(std::string(null_name(kind)));
    const sample_plan plan = plan_samples(estimate_null_model(kind, series), series);
    std::vector<std::int64_t> counts(300, 99);
    std::vector<double> offsets;
    for (std::uint64_t sample = 1; sample <= 20; ++sample) {
      random_stream stream = stream_for_sample(3, sample);
      simulate_sample(plan, stream, counts, offsets);
      for (int h = 0; h < 3; ++h) {
        EXPECT_EQ(std::accumulate(counts.begin() + 100 * h, counts.begin() + 100 * (h + 1), std::int64_t{0}),
                  plan.values_per_hour[h]);
      }
    }
  }
}

}  // namespace
}  // namespace siteboot
