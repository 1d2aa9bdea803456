#include "siteboot/null_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <numeric>
#include <optional>

#include "siteboot/normal_deviates.h"
#include "siteboot/normal_ranks.h"
#include "tests/siteboot/simulated_network.h"

namespace siteboot {
namespace {

// A station whose quantiles are right: six-hourly values (four hours of the
// set) of an AR(1) series plus an offset per year, correlated `rho` from one
// year to the next, shifted by `shift`, binned among the percentiles of their
// own distribution; only the values of the hour `only_hour` when it is set.
// Times count steps of six hours through 365-day years.
station_series simulated_station(int years, double phi, double offset_sd, double shift, std::uint64_t seed,
                                 double rho = 0.0, int only_hour = -1) {
  climate::random_stream stream = climate::stream_for_sample(seed, 0);
  const ziggurat_tables& z = ziggurat();
  const double sd = std::sqrt(1.0 + offset_sd * offset_sd);
  station_series series;
  series.hour_count = 4;
  double e = standard_normal(stream, z);
  double a = 0.0;
  for (int y = 0; y < years; ++y) {
    a = rho * a + std::sqrt(1.0 - (y == 0 ? 0.0 : rho * rho)) * offset_sd * standard_normal(stream, z);
    for (int t = 0; t < 365 * 4; ++t) {
      e = phi * e + std::sqrt(1.0 - phi * phi) * standard_normal(stream, z);
      if (only_hour >= 0 && t % 4 != only_hour / 6) continue;
      series.slot.push_back(static_cast<std::uint8_t>(t % 4));
      series.bin.push_back(static_cast<std::uint8_t>(rank_bin((a + e) / sd + shift, normal_rank_grid())));
      series.year.push_back(1981 + y);
      series.step.push_back(static_cast<std::int64_t>(y) * 365 * 4 + t);
    }
  }
  return series;
}

TEST(NullModels, Ar1EstimatesTheLagOneCorrelation) {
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
  sample_workspace work;
  climate::random_stream stream = climate::stream_for_sample(1, 1);
  simulate_sample(plan_samples(model, flat), stream, counts, work);
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::int64_t{0}), 50);
}

// The estimates come from the values in time order: a file sorted by hour
// gives the same model as one in time order, to the last bit.
TEST(NullModels, EstimatesDoNotDependOnTheFileOrder) {
  const station_series series = simulated_station(10, 0.9, 0.3, 0.0, 15);
  const station_series sorted = sorted_by_hour(series);
  for (const null_kind kind : {null_kind::ar1, null_kind::ar1_year}) {
    SCOPED_TRACE(std::string(null_name(kind)));
    const null_model in_time = estimate_null_model(kind, series);
    const null_model by_hour = estimate_null_model(kind, sorted);
    EXPECT_EQ(by_hour.phi, in_time.phi);
    EXPECT_EQ(by_hour.sigma2, in_time.sigma2);
    EXPECT_EQ(by_hour.tau2, in_time.tau2);
    EXPECT_NEAR(in_time.phi, 0.89, 0.02);
  }
}

// One value a day in a six-hourly set: neighbours four steps apart estimate
// phi^4, so phi is still the correlation of one six-hour step, and the
// residual part of the yearly means is that of daily values.
TEST(NullModels, NeighboursSeveralStepsApartEstimateAPowerOfPhi) {
  const station_series daily = simulated_station(40, 0.9, 0.3, 0.0, 16, 0.0, 12);
  const null_model model = estimate_null_model(null_kind::ar1_year, daily);
  EXPECT_NEAR(model.phi, 0.89, 0.02);
  const double daily_phi = std::pow(model.phi, 4);
  EXPECT_NEAR(model.residual_share, model.sigma2 / 365.0 * (1.0 + daily_phi) / (1.0 - daily_phi),
              0.02 * model.residual_share);
  EXPECT_NEAR(model.tau2, 0.09 / 1.09, 0.04);

  // The samples run through the three missing steps between the values.
  const sample_plan plan = plan_samples(model, daily);
  ASSERT_EQ(plan.runs.size(), daily.bin.size());
  EXPECT_EQ(plan.runs[0].carry, 0.0);
  EXPECT_DOUBLE_EQ(plan.runs[1].carry, daily_phi);
  EXPECT_DOUBLE_EQ(plan.runs[1].fresh * plan.runs[1].fresh + daily_phi * daily_phi * plan.runs[0].fresh * plan.runs[0].fresh,
                   plan.runs[0].fresh * plan.runs[0].fresh);
}

// Offsets correlated 0.5 from one year to the next: their spread shows in
// the yearly means only in part, c = 1 - 2/(Y(Y-1)) sum_k (Y-k) rho^k, so
// tau² with rho given is larger than with rho = 0 by 1/c; 60 years estimate
// rho themselves, fewer years take 0, and a given rho is kept within [0, 0.95].
TEST(NullModels, YearCorrelationOfTheOffsets) {
  const station_series series = simulated_station(60, 0.9, 0.5, 0.0, 17, 0.5);
  const null_model independent = estimate_null_model(null_kind::ar1_year, series, 0.0);
  const null_model given = estimate_null_model(null_kind::ar1_year, series, 0.5);
  double sum = 0.0;
  for (int k = 1; k < 60; ++k) sum += (60 - k) * std::pow(0.5, k);
  const double c = 1.0 - 2.0 / (60.0 * 59.0) * sum;
  EXPECT_EQ(given.year_correlation_from, year_correlation_source::given);
  EXPECT_NEAR(given.tau2, independent.tau2 / c, 1e-12);
  EXPECT_NEAR(given.tau2, 0.25 / 1.25, 0.08);

  const null_model own = estimate_null_model(null_kind::ar1_year, series);
  EXPECT_EQ(own.year_correlation_from, year_correlation_source::own_estimate);
  EXPECT_EQ(own.year_correlation, year_correlation_rule(own.year_mean_lag_one, 60, own.year_mean_variance,
                                                        own.residual_share));
  EXPECT_NEAR(own.year_correlation, 0.5, 0.25);

  const null_model short_record = estimate_null_model(null_kind::ar1_year, simulated_station(29, 0.9, 0.5, 0.0, 18, 0.5));
  EXPECT_EQ(short_record.year_correlation_from, year_correlation_source::too_few_years);
  EXPECT_EQ(short_record.year_correlation, 0.0);

  EXPECT_EQ(estimate_null_model(null_kind::ar1_year, series, 1.0).year_correlation, year_correlation_limit);
  EXPECT_EQ(estimate_null_model(null_kind::ar1_year, series, -0.3).year_correlation, 0.0);
}

TEST(NullModels, YearCorrelationRule) {
  struct row {
    double lag_one;
    std::int32_t years;
    double year_mean_variance, residual_share;
    double rho;
  };
  const row rows[] = {
      // (r1 + 1/Y) / (1 - 4/Y) s² / (s² - r)
      {0.3, 40, 0.1, 0.02, (0.3 + 1.0 / 40) / (1.0 - 4.0 / 40) * 0.1 / 0.08},
      {0.0, 50, 0.1, 0.0, (1.0 / 50) / (1.0 - 4.0 / 50)},
      {0.9, 30, 0.1, 0.05, year_correlation_limit},  // clamped above
      {-0.5, 30, 0.1, 0.0, 0.0},                     // clamped below
      {0.3, 40, 0.02, 0.02, 0.0},                    // no offsets
      {0.3, 4, 0.1, 0.0, 0.0},                       // too few years for the bias correction
  };
  for (const row& r : rows) {
    SCOPED_TRACE("r1 = " + std::to_string(r.lag_one) + ", Y = " + std::to_string(r.years));
    EXPECT_DOUBLE_EQ(year_correlation_rule(r.lag_one, r.years, r.year_mean_variance, r.residual_share), r.rho);
  }
}

// The spread of yearly means that both a station's own rho and sitenet's
// network estimate start from.
TEST(NullModels, SpreadOfYearlyMeans) {
  struct row {
    const char* name;
    std::vector<double> means;
    std::vector<std::int32_t> years;
    double variance, lag_one;
  };
  const row rows[] = {
      // around the mean 2: deviations -1, 0, 1; products of neighbours 0 + 0
      {"rising", {1, 2, 3}, {2001, 2002, 2003}, 1.0, 0.0},
      // deviations -1, 1, -1, 1: squares 4, neighbour products -3
      {"alternating", {0, 2, 0, 2}, {1, 2, 3, 4}, 4.0 / 3.0, -0.75},
      // the same means with a gap after the second year: only two pairs one apart
      {"gap", {0, 2, 0, 2}, {1, 2, 4, 5}, 4.0 / 3.0, -0.5},
      {"flat", {5, 5, 5}, {1, 2, 3}, 0.0, 0.0},
      // deviations -1.5, -0.5, 0.5, 1.5: squares 5, products 0.75 - 0.25 + 0.75
      {"trend", {1, 2, 3, 4}, {10, 11, 12, 13}, 5.0 / 3.0, 0.25},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const yearly_mean_spread spread = spread_of_yearly_means(r.means, r.years);
    EXPECT_DOUBLE_EQ(spread.variance, r.variance);
    EXPECT_DOUBLE_EQ(spread.lag_one, r.lag_one);
  }
}

// A station's values split at `first_checked`: the years before it as the
// reference years of its quantiles (values of `reference_from`), the years
// from it on as the checked ones (values of `checked_from`, the same station
// perhaps shifted).
struct split_station {
  station_series checked;
  reference_values reference;
};
split_station split_at(const station_series& reference_from, const station_series& checked_from,
                       std::int32_t first_checked) {
  split_station split;
  split.checked.hour_count = split.reference.series.hour_count = reference_from.hour_count;
  split.reference.step_hours = 6;
  for (std::size_t t = 0; t < reference_from.bin.size(); ++t) {
    const bool checked = reference_from.year[t] >= first_checked;
    const station_series& from = checked ? checked_from : reference_from;
    station_series& to = checked ? split.checked : split.reference.series;
    to.slot.push_back(from.slot[t]);
    to.bin.push_back(from.bin[t]);
    to.year.push_back(from.year[t]);
    to.step.push_back(from.step[t]);
  }
  return split;
}

// With reference years the yearly means of each period are taken about that
// period's own mean: checked years shifted by one sd leave tau² where it
// was, while the same years as one record see the shift as offsets. phi and
// sigma² come from the residuals of both periods.
TEST(NullModels, ReferenceYearsEstimateTheOffsetsWithinEachPeriod) {
  const station_series plain = simulated_station(30, 0.9, 0.3, 0.0, 21);
  const station_series shifted = simulated_station(30, 0.9, 0.3, 1.0, 21);
  const split_station same = split_at(plain, plain, 2001);
  const split_station moved = split_at(plain, shifted, 2001);
  const null_model model = estimate_null_model(null_kind::ar1_year, same.checked, 0.0, &same.reference);
  const null_model with_shift = estimate_null_model(null_kind::ar1_year, moved.checked, 0.0, &moved.reference);
  EXPECT_EQ(model.kind, null_kind::ar1_year);
  EXPECT_TRUE(model.with_reference_years);
  EXPECT_EQ(model.years, 30);
  EXPECT_EQ(model.periods, 2);
  EXPECT_EQ(estimate_null_model(null_kind::ar1_year, same.checked, std::nullopt, &same.reference).year_correlation_from,
            year_correlation_source::own_estimate);
  EXPECT_NEAR(model.phi, 0.89, 0.02);
  EXPECT_NEAR(model.tau2, 0.09 / 1.09, 0.04);
  EXPECT_NEAR(with_shift.tau2, model.tau2, 0.01);
  EXPECT_NEAR(with_shift.phi, model.phi, 0.01);
  // The checked years alone, and the shifted record taken as one period.
  station_series joined = moved.reference.series;
  for (std::size_t t = 0; t < moved.checked.bin.size(); ++t) {
    joined.slot.push_back(moved.checked.slot[t]);
    joined.bin.push_back(moved.checked.bin[t]);
    joined.year.push_back(moved.checked.year[t]);
    joined.step.push_back(moved.checked.step[t]);
  }
  EXPECT_GT(estimate_null_model(null_kind::ar1_year, joined, 0.0).tau2, model.tau2 + 0.05);

  // Reference years that are all checked too leave one period: the model of
  // the checked years alone.
  const split_station all_checked = split_at(plain, plain, 1981);
  reference_values overlapping = all_checked.reference;
  overlapping.series = plain;
  const null_model one_period = estimate_null_model(null_kind::ar1_year, plain, 0.3, &overlapping);
  const null_model alone = estimate_null_model(null_kind::ar1_year, plain, 0.3);
  EXPECT_EQ(one_period.periods, 1);
  EXPECT_EQ(one_period.phi, alone.phi);
  EXPECT_NEAR(one_period.tau2, alone.tau2, 1e-12);
  EXPECT_NEAR(one_period.residual_share, alone.residual_share, 1e-12);
  EXPECT_NEAR(one_period.year_mean_freedom, plan_samples(alone, plain).freedom, 1e-9);
}

// One checked year is too few for yearly offsets of its own; with ten
// reference years they are estimated from both periods and ar1-year holds,
// and the samples draw the offsets' spread. Where the years of both periods
// are too few, the reason says so.
TEST(NullModels, OneCheckedYearWithReferenceYearsKeepsTheOffsets) {
  const station_series plain = simulated_station(11, 0.9, 0.3, 0.0, 22);
  const split_station split = split_at(plain, plain, 1991);
  const null_model alone = estimate_null_model(null_kind::ar1_year, split.checked);
  EXPECT_EQ(alone.kind, null_kind::ar1);
  EXPECT_EQ(fallback_reason(alone), "1 year: too few for yearly offsets, ar1-year needs at least 3");

  const null_model both = estimate_null_model(null_kind::ar1_year, split.checked, std::nullopt, &split.reference);
  EXPECT_EQ(both.kind, null_kind::ar1_year);
  EXPECT_EQ(both.years, 11);
  EXPECT_EQ(fallback_reason(both), "");
  EXPECT_NEAR(both.tau2, 0.09 / 1.09, 0.06);
  EXPECT_GT(both.year_mean_freedom, 5.0);
  const sample_plan plan = plan_samples(both, split.checked, &split.reference);
  ASSERT_TRUE(plan.offsets_drawn.has_value());
  EXPECT_EQ(plan.years.size(), 11u);
  EXPECT_EQ(plan.freedom, both.year_mean_freedom);
  EXPECT_FALSE(plan_samples(both, split.checked).offsets_drawn.has_value());

  // The offsets' spread differs from sample to sample, and every sample
  // keeps the checked year's values.
  sample_workspace work;
  std::vector<std::int64_t> counts(400);
  std::vector<double> spreads;
  for (std::uint64_t sample = 1; sample <= 3; ++sample) {
    climate::random_stream stream = climate::stream_for_sample(4, sample);
    simulate_sample(plan, stream, counts, work);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::int64_t{0}),
              static_cast<std::int64_t>(split.checked.bin.size()));
    double squares = 0.0;
    for (const double a : work.offsets) squares += a * a;
    spreads.push_back(squares);
  }
  EXPECT_NE(spreads[0], spreads[1]);

  const split_station two = split_at(simulated_station(2, 0.9, 0.3, 0.0, 23), simulated_station(2, 0.9, 0.3, 0.0, 23), 1982);
  const null_model few = estimate_null_model(null_kind::ar1_year, two.checked, std::nullopt, &two.reference);
  EXPECT_EQ(few.kind, null_kind::ar1);
  EXPECT_EQ(fallback_reason(few), "2 years with the reference years: too few for yearly offsets, ar1-year needs at least 3");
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
    sample_workspace work;
    for (std::uint64_t sample = 1; sample <= 20; ++sample) {
      climate::random_stream stream = climate::stream_for_sample(3, sample);
      simulate_sample(plan, stream, counts, work);
      for (int h = 0; h < 3; ++h) {
        EXPECT_EQ(std::accumulate(counts.begin() + 100 * h, counts.begin() + 100 * (h + 1), std::int64_t{0}),
                  plan.values_per_hour[h]);
      }
    }
  }
}

}  // namespace
}  // namespace siteboot
