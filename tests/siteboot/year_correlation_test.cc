// A station's rho of its yearly offsets from a network's prior: the prior's
// moments, the weight of the station's own r1, the choice among given,
// shrunk, the network's and the station's own, and the prior as text.
#include "siteboot/year_correlation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "siteboot/null_models.h"

namespace siteboot {
namespace {

TEST(YearCorrelationPrior, MomentsOfTheStationsLagOneCorrelations) {
  struct row {
    const char* name;
    std::vector<yearly_lag_one> stations;
    // Plain mean of the r1 values, and their sample variance (n - 1) less the mean of 1/years,
    // held at 0 from below.
    double lag_one, between;
  };
  // For 0.8 and -0.2 the mean is 0.3 and the variance (0.25 + 0.25) / 1 = 0.5. With 10 and 40
  // years the mean is still 0.3, so stations are not weighted by length; weighting by years would
  // give 0.
  const row rows[] = {
      // Spread 0.04 less the sampling variance 1/20: no true spread.
      {"spread within sampling error", {{0.5, 20}, {0.1, 20}, {0.3, 20}}, 0.3, 0.0},
      {"two kinds", {{0.8, 20}, {-0.2, 20}}, 0.3, 0.5 - 0.05},
      {"sampling variance of each record", {{0.8, 10}, {-0.2, 40}}, 0.3, 0.5 - (0.1 + 0.025) / 2},
      {"short records left out", {{0.9, 4}, {0.1, 10}}, 0.1, 0.0},
      {"no stations", {}, 0.0, 0.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const year_correlation_prior prior = estimate_year_correlation_prior(r.stations);
    EXPECT_NEAR(prior.lag_one, r.lag_one, 1e-12);
    EXPECT_NEAR(prior.between, r.between, 1e-12);
  }
}

TEST(YearCorrelationPrior, EachStationsRhoAndWhereItComesFrom) {
  // In order: lag_one, the mean r1 that stations shrink towards; between, the A of the weight;
  // rho, used as it stands when a record is too short.
  const year_correlation_prior prior{0.2, 0.05, 0.4};
  const year_correlation_choice with_prior{std::nullopt, prior};
  // Neither a given rho nor a prior, so only the station's own record can decide.
  const year_correlation_choice alone{};
  struct row {
    const char* name;
    year_correlation_choice choice;
    std::int32_t years;
    double lag_one;
    year_correlation_pick expected;
  };
  // s2 exceeds r here, so the offsets have variance beyond the residual part and rho is not forced
  // to 0.
  const double s2 = 0.1, r = 0.01;
  // A given rho wins even with a prior present. For 80 years the weight is 0.05 / (0.05 + 0.0125)
  // = 0.8. Expected values call year_correlation_rule themselves, so these rows test the choice
  // and the r1 passed on, not the rule.
  const row rows[] = {
      {"given, clamped", {1.2, prior}, 20, 0.6, {year_correlation_limit, year_correlation_source::given, 0.0}},
      // A / (A + 1/Y) = 0.05 / 0.1: halfway from 0.2 to 0.6.
      {"shrunk halfway", with_prior, 20, 0.6,
       {year_correlation_rule(0.4, 20, s2, r), year_correlation_source::shrunk, 0.5}},
      {"shrunk with a longer record", with_prior, 80, 0.6,
       {year_correlation_rule(0.2 + 0.8 * 0.4, 80, s2, r), year_correlation_source::shrunk, 0.8}},
      {"too few years for the prior: the network's", with_prior, 4, 0.6, {0.4, year_correlation_source::network, 0.0}},
      {"alone with 30 years", alone, 30, 0.6,
       {year_correlation_rule(0.6, 30, s2, r), year_correlation_source::own_estimate, 1.0}},
      {"alone with 20 years", alone, 20, 0.6, {0.0, year_correlation_source::too_few_years, 0.0}},
  };
  for (const row& x : rows) {
    SCOPED_TRACE(x.name);
    const year_correlation_pick pick = pick_year_correlation(x.choice, x.years, x.lag_one, s2, r);
    EXPECT_NEAR(pick.rho, x.expected.rho, 1e-12);
    EXPECT_EQ(pick.from, x.expected.from);
    EXPECT_NEAR(pick.weight, x.expected.weight, 1e-12);
  }
  // A station without offsets (s² at most its residual part) gets 0 whatever the prior.
  EXPECT_EQ(pick_year_correlation(with_prior, 20, 0.9, 0.01, 0.02).rho, 0.0);
}

TEST(YearCorrelationPrior, ReadBackFromItsTextAndRefusedOutsideItsRanges) {
  // 0.1 and 0.3 have no exact binary form, so the exact comparisons below hold only if the text
  // carries enough digits to restore the same double.
  const year_correlation_prior prior{-0.0625, 0.1, 0.3};
  const std::optional<year_correlation_prior> read = year_correlation_prior_of(year_correlation_prior_text(prior));
  // Must stop here on failure, as the next lines dereference read.
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->lag_one, prior.lag_one);
  EXPECT_EQ(read->between, prior.between);
  EXPECT_EQ(read->rho, prior.rho);
  // Wrong field counts, values out of range and stray characters are all refused. A nan compares
  // false with any bound, so a check that only looks for values beyond the limits would let it
  // through.
  for (const char* text : {"0.1,0.2", "0.1,0.2,0.3,0.4", "0.1,-0.1,0.2", "1.5,0,0", "0,0,0.96", "nan,0,0",
                           "0.1,0.2,0.3x", " 0.1,0.2,0.3", ""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(year_correlation_prior_of(text).has_value());
  }
  // Listed by hand: a new source is covered only once it is added here.
  for (const year_correlation_source source :
       {year_correlation_source::given, year_correlation_source::own_estimate, year_correlation_source::too_few_years,
        year_correlation_source::shrunk, year_correlation_source::network}) {
    EXPECT_EQ(year_correlation_source_named(year_correlation_source_name(source)), source);
  }
  // An unknown name gives no value rather than some default source.
  EXPECT_FALSE(year_correlation_source_named("mine").has_value());
}

}  // namespace
}  // namespace siteboot
