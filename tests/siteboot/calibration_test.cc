// Proof that the p-values are honest: networks of stations whose quantiles
// are right get p ≤ 0.05 at about 5 % of their stations, and uniform
// p-values, under the null that matches the memory of their values; the
// weaker nulls fail on data with more memory; wrong quantiles are found.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/siteboot/simulated_network.h"

namespace siteboot {
namespace {

constexpr int stations = 100;
constexpr std::int64_t samples = 100;

void print(const char* what, const network_summary& s) {
  std::printf("  %-44s p <= 0.05: hours %5.1f %%, pooled %5.1f %%; KS pooled %.3f, hours %.3f\n", what,
              100.0 * s.share_hours, 100.0 * s.share_pooled, s.ks_pooled, s.ks_hours);
}

// The band that a share of n p-values, each at or below 0.05 with
// probability 0.05, leaves with probability 0.001 (3.3 standard deviations).
double band(int n) { return 3.3 * std::sqrt(0.05 * 0.95 / n); }

void expect_calibrated(const network_summary& s) {
  EXPECT_NEAR(s.share_pooled, 0.05, band(s.stations));
  // The four hours of a station are not independent of each other: the band
  // of the hours is that of the stations halved, not of four times as many.
  EXPECT_NEAR(s.share_hours, 0.05, band(s.stations) / 2.0 + band(4 * s.stations) / 2.0);
  EXPECT_LT(s.ks_pooled, 1.63 / std::sqrt(s.stations));  // the 1 % critical value
}

struct calibration_row {
  const char* name;
  station_climate climate;
  null_kind null;
};

TEST(Calibration, RightQuantilesGiveUniformPValuesUnderTheMatchingNull) {
  const calibration_row rows[] = {
      {"independent values, independent null", {10, 0.0, 0.0}, null_kind::independent},
      {"AR(1) 0.9, ar1 null", {10, 0.9, 0.0}, null_kind::ar1},
      {"AR(1) 0.9 + yearly offsets 0.3, ar1-year null", {10, 0.9, 0.3}, null_kind::ar1_year},
      {"independent values, ar1-year null", {10, 0.0, 0.0}, null_kind::ar1_year},
      {"AR(1) 0.9, ar1-year null", {10, 0.9, 0.0}, null_kind::ar1_year},
  };
  std::uint64_t seed = 1;
  for (const calibration_row& r : rows) {
    SCOPED_TRACE(r.name);
    const network_summary s = judge_network(r.climate, r.null, stations, samples, seed++);
    print(r.name, s);
    expect_calibrated(s);
  }
}

// The weaker nulls on data with more memory than they copy: far more than
// 5 % of the stations get p ≤ 0.05 though their quantiles are right.
TEST(Calibration, NullsWithoutTheDataMemoryGiveSmallPValues) {
  const calibration_row rows[] = {
      {"AR(1) 0.9, independent null", {10, 0.9, 0.0}, null_kind::independent},
      {"AR(1) 0.9 + yearly offsets 0.3, ar1 null", {10, 0.9, 0.3}, null_kind::ar1},
  };
  std::uint64_t seed = 11;
  for (const calibration_row& r : rows) {
    SCOPED_TRACE(r.name);
    const network_summary s = judge_network(r.climate, r.null, stations, samples, seed++);
    print(r.name, s);
    EXPECT_GT(s.share_pooled, 0.25);
  }
}

// Quantiles shifted by 0.3 of the values' spread, or 20 % too narrow, are
// found under every null.
TEST(Calibration, WrongQuantilesGiveSmallPValuesUnderEveryNull) {
  const calibration_row rows[] = {
      {"shifted 0.3, independent values and null", {10, 0.0, 0.0, 0.3, 1.0}, null_kind::independent},
      {"shifted 0.3, AR(1) 0.9, ar1 null", {10, 0.9, 0.0, 0.3, 1.0}, null_kind::ar1},
      {"shifted 0.3, AR(1) 0.9, ar1-year null", {10, 0.9, 0.0, 0.3, 1.0}, null_kind::ar1_year},
      {"shifted 0.3, AR(1) + offsets, ar1-year null", {10, 0.9, 0.3, 0.3, 1.0}, null_kind::ar1_year},
      {"too narrow, independent values and null", {10, 0.0, 0.0, 0.0, 1.25}, null_kind::independent},
      {"too narrow, AR(1) + offsets, ar1-year null", {10, 0.9, 0.3, 0.0, 1.25}, null_kind::ar1_year},
  };
  std::uint64_t seed = 21;
  for (const calibration_row& r : rows) {
    SCOPED_TRACE(r.name);
    const network_summary s = judge_network(r.climate, r.null, 20, samples, seed++);
    print(r.name, s);
    EXPECT_GE(s.share_pooled, 0.7);
  }
}

}  // namespace
}  // namespace siteboot
