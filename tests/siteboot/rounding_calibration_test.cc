// Proof that rounded values get honest p-values without dithering: stations
// whose values lie on a grid coarser than the gaps between their quantiles
// (rounded to 0.1 sd; whole °F converted to °C) get p ≤ 0.05 at about 5 %
// under the null that puts its values onto the station's grid, where the
// null of smooth scores finds fault with nearly all of them; quantiles on
// the grid too are calibrated where they move with the season, and marked
// not calibrated where they stay put.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/siteboot/simulated_network.h"

namespace siteboot {
namespace {

#ifdef CALIBRATION_PATHS_ONLY
constexpr bool proving = false;
#else
constexpr bool proving = true;
#endif
constexpr int stations_of(int n) { return proving ? n : 6; }
constexpr std::int64_t samples = 100;

void print(const char* what, const rounded_network_summary& r) {
  const network_summary& s = r.judged;
  std::printf("  %-52s p <= 0.05: hours %5.1f %%, pooled %5.1f %%, any hour %5.1f %%; KS pooled %.3f; "
              "rounding null at %d, marked at %d of %d\n",
              what, 100.0 * s.share_hours, 100.0 * s.share_pooled, 100.0 * s.share_any_hour, s.ks_pooled,
              r.rounding_null, r.not_calibrated, s.stations);
}

// Three years of six-hourly values, AR(1) 0.9 between records, judged under
// the ar1 null that matches them: ar1-year on three years without offsets
// overestimates their spread (tau² is held at 0 or above) and is
// conservative with smooth values too, which would hide what the rounding does.
rounded_climate climate_of(double step, bool fahrenheit, double amplitude, bool quantiles_on_grid) {
  rounded_climate c;
  c.step = step;
  c.fahrenheit = fahrenheit;
  c.seasonal_amplitude = amplitude;
  c.quantiles_on_grid = quantiles_on_grid;
  if (fahrenheit) {
    c.mean = 10.0;  // °C, with an sd of 5 °C: whole °F are 0.11 sd apart
    c.sd = 5.0;
    c.seasonal_amplitude *= c.sd;
  }
  return c;
}

struct rounding_row {
  const char* name;
  rounded_climate climate;
};

TEST(RoundingCalibration, RoundedValuesAreCalibratedWithoutDithering) {
  const rounding_row rows[] = {
      {"rounded to 0.1 sd, smooth quantiles", climate_of(0.1, false, 0.0, false)},
      {"whole F in C to 0.1, smooth quantiles", climate_of(0.0, true, 0.0, false)},
      {"rounded to 0.1 sd, quantiles on the grid, season 2 sd", climate_of(0.1, false, 2.0, true)},
  };
  std::uint64_t seed = 101;
  for (const rounding_row& r : rows) {
    SCOPED_TRACE(r.name);
    const rounded_network_summary s =
        judge_rounded_network(r.climate, null_kind::ar1, true, stations_of(400), samples, seed++);
    print(r.name, s);
    EXPECT_EQ(s.rounding_null, s.judged.stations);
    EXPECT_EQ(s.not_calibrated, 0);
    if (!proving) continue;
    EXPECT_GE(s.judged.share_hours, 0.02);
    EXPECT_LE(s.judged.share_hours, 0.08);
    EXPECT_GE(s.judged.share_pooled, 0.02);
    EXPECT_LE(s.judged.share_pooled, 0.08);
  }
}

// Quantiles that siteprep estimated from 30 reference years of values
// rounded to 0.1 sd, checked on 10 later years: each sample puts its
// simulated reference and checked values onto the grid, re-estimates the
// quantiles from its reference values on the value scale and bins its
// checked values against them. 200 stations keep the row cheap. Measured on
// 200 stations over two seeds: 2.0 % and 3.5 %, with p-values less even than
// smooth ones (KS 0.12-0.15): the null is on the safe side here. Without a
// seasonal cycle the values of one grid value keep nearly one anomaly across
// the window, and the counting cells of the re-estimate (0.02 of the spread)
// spread such a tied block across a cell where siteprep keeps it together.
// The row holds the share to 1-8 %: never too many small p-values.
TEST(RoundingCalibration, QuantilesReEstimatedFromRoundedReferenceYears) {
  int rounding_null = 0;
  const network_summary s =
      judge_rounded_reference_network({30, 10, 15, 0.0}, 0.1, stations_of(200), samples, 131, &rounding_null);
  std::printf("  %-52s p <= 0.05: hours %5.1f %%, pooled %5.1f %%; KS pooled %.3f; rounding null at %d of %d\n",
              "30 reference years rounded to 0.1 sd, 10 checked", 100.0 * s.share_hours, 100.0 * s.share_pooled,
              s.ks_pooled, rounding_null, s.stations);
  EXPECT_EQ(rounding_null, s.stations);
  if (!proving) return;
  EXPECT_GE(s.share_pooled, 0.01);
  EXPECT_LE(s.share_pooled, 0.08);
}

// The null of smooth scores on the same values: the comb decides.
TEST(RoundingCalibration, TheNullOfSmoothScoresFindsFaultWithRoundedValues) {
  const rounding_row rows[] = {
      {"rounded to 0.1 sd, smooth scores", climate_of(0.1, false, 0.0, false)},
      {"whole F in C to 0.1, smooth scores", climate_of(0.0, true, 0.0, false)},
  };
  std::uint64_t seed = 111;
  for (const rounding_row& r : rows) {
    SCOPED_TRACE(r.name);
    const rounded_network_summary s =
        judge_rounded_network(r.climate, null_kind::ar1, false, stations_of(100), samples, seed++);
    print(r.name, s);
    if (proving) {
      EXPECT_GT(s.judged.share_pooled, 0.5);
    }
  }
}

// Quantiles on the grid that do not move through the year: each grid
// value's share is known to about ±1 % only, the same in every cell, and no
// null is calibrated there. Every such station is marked; its share is
// printed, not judged.
TEST(RoundingCalibration, QuantilesOnTheGridThatStayPutAreMarked) {
  const rounded_climate still = climate_of(0.1, false, 0.0, true);
  const rounded_network_summary s =
      judge_rounded_network(still, null_kind::ar1, true, stations_of(400), samples, 121);
  print("rounded to 0.1 sd, quantiles on the grid, no season", s);
  EXPECT_EQ(s.not_calibrated, s.judged.stations);
  EXPECT_EQ(s.rounding_null, s.judged.stations);
}

}  // namespace
}  // namespace siteboot
