// Proof that the p-values are honest: networks of stations whose quantiles
// are right get p ≤ 0.05 at about 5 % of their stations, and uniform
// p-values, under the null that matches the memory of their values, in any
// file order, through gaps, with persistent anomalies and short records; the
// weaker nulls fail on data with more memory; wrong quantiles are found.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/siteboot/simulated_network.h"

namespace siteboot {
namespace {

// 400 stations make 2–8 % a real bound on a share near 5 % (±2.75 standard
// deviations); 100 samples per station keep the run short.
//
// Under the sanitizers the same rows run on a few stations each: they look for
// faults of memory and undefined behaviour on every path of the null, while the
// normal build proves the shares; the bounds are not judged there.
#ifdef CALIBRATION_PATHS_ONLY
constexpr bool proving = false;
#else
constexpr bool proving = true;
#endif
constexpr int stations_of(int n) { return proving ? n : 6; }
constexpr int stations = stations_of(400);
constexpr std::int64_t samples = 100;

void print(const char* what, const network_summary& s) {
  std::printf("  %-48s p <= 0.05: hours %5.1f %%, pooled %5.1f %%, any hour %5.1f %%; KS pooled %.3f, hours %.3f\n",
              what, 100.0 * s.share_hours, 100.0 * s.share_pooled, 100.0 * s.share_any_hour, s.ks_pooled, s.ks_hours);
}

// One value a day leaves hours of the set empty and the pooled histogram
// without a p-value: there the hours alone are judged.
void expect_calibrated(const network_summary& s) {
  if (!proving) return;
  EXPECT_GE(s.share_hours, 0.02);
  EXPECT_LE(s.share_hours, 0.08);
  EXPECT_GE(s.share_any_hour, 0.02);
  EXPECT_LE(s.share_any_hour, 0.08);
  if (s.pooled_stations == 0) return;
  EXPECT_GE(s.share_pooled, 0.02);
  EXPECT_LE(s.share_pooled, 0.08);
  EXPECT_LT(s.ks_pooled, 1.63 / std::sqrt(s.pooled_stations));  // the 1 % critical value
}

struct calibration_row {
  const char* name;
  station_climate climate;
  null_kind null;
  std::optional<double> year_correlation = std::nullopt;  // the station's own rule when unset
};

void expect_rows_calibrated(std::span<const calibration_row> rows, std::uint64_t seed) {
  for (const calibration_row& r : rows) {
    SCOPED_TRACE(r.name);
    const network_summary s = judge_network(r.climate, r.null, stations, samples, seed++, r.year_correlation);
    print(r.name, s);
    expect_calibrated(s);
  }
}

TEST(Calibration, RightQuantilesGiveUniformPValuesUnderTheMatchingNull) {
  const calibration_row rows[] = {
      {"independent values, independent null", {10, 0.0, 0.0}, null_kind::independent},
      {"AR(1) 0.9, ar1 null", {10, 0.9, 0.0}, null_kind::ar1},
      {"AR(1) 0.9 + yearly offsets 0.3, ar1-year null", {10, 0.9, 0.3}, null_kind::ar1_year},
      {"independent values, ar1-year null", {10, 0.0, 0.0}, null_kind::ar1_year},
  };
  expect_rows_calibrated(rows, 1);
}

// The null estimates and simulates in time order: a file sorted by hour, a
// record with gaps, and one value a day in a six-hourly hour set (neighbours
// four steps apart) are judged as the complete record in time order.
TEST(Calibration, AnyRecordOrderAndGapsKeepTheNullHonest) {
  const calibration_row rows[] = {
      {"file sorted by hour, ar1-year null", {10, 0.9, 0.3, 0.0, 1.0, 0.0, record_layout::sorted_by_hour},
       null_kind::ar1_year},
      {"file sorted by hour, ar1 null", {10, 0.9, 0.0, 0.0, 1.0, 0.0, record_layout::sorted_by_hour},
       null_kind::ar1},
      {"gaps, ar1-year null", {10, 0.9, 0.3, 0.0, 1.0, 0.0, record_layout::with_gaps}, null_kind::ar1_year},
      {"daily values in a six-hourly set, ar1-year", {10, 0.9, 0.3, 0.0, 1.0, 0.0, record_layout::daily_at_noon},
       null_kind::ar1_year},
  };
  expect_rows_calibrated(rows, 31);
}

// Offsets that persist from one year to the next (given their correlation),
// values without offsets, and short records: the record mean's spread is
// drawn, the offsets' own spread is not, so none are added where there are none.
TEST(Calibration, PersistentOffsetsShortRecordsAndNoOffsetsStayHonest) {
  const calibration_row rows[] = {
      {"offsets correlated 0.5 across years, rho given", {10, 0.9, 0.3, 0.0, 1.0, 0.5}, null_kind::ar1_year, 0.5},
      {"AR(1) 0.9 without offsets, ar1-year null", {10, 0.9, 0.0}, null_kind::ar1_year},
      {"3 years, AR(1) + offsets, ar1-year null", {3, 0.9, 0.3}, null_kind::ar1_year},
      {"4 years of daily values, ar1-year null", {4, 0.9, 0.3, 0.0, 1.0, 0.0, record_layout::daily_at_noon},
       null_kind::ar1_year},
  };
  expect_rows_calibrated(rows, 41);
}

// Anomalies that outlast a year without a calendar's help: a slow component
// of 200 days crossing the year's end leaves the yearly means correlated, and
// the null without persistence finds faults in right quantiles. The network's
// rho (each station's facts gathered first with rho = 0, as sitenet does)
// takes it up, as it does for offsets correlated from one year to the next.
TEST(Calibration, AnomaliesOutlastingAYearWithTheNetworksRho) {
  station_climate slow{10, 0.9, 0.0};
  slow.slow_days = 200.0;
  slow.slow_sd = 0.5;
  const station_climate persistent{10, 0.9, 0.3, 0.0, 1.0, 0.5};
  {
    SCOPED_TRACE("200-day component, rho 0");
    const network_summary s = judge_network(slow, null_kind::ar1_year, stations, samples, 63, 0.0);
    print("200-day component, rho 0", s);
    if (proving) {
      EXPECT_GT(s.share_pooled, 0.09);
    }
  }
  struct network_row {
    const char* name;
    station_climate climate;
    std::uint64_t seed;
  };
  const network_row rows[] = {
      {"200-day component, the network's rho", slow, 64},
      {"offsets correlated 0.5, the network's rho", persistent, 65},
  };
  for (const network_row& r : rows) {
    SCOPED_TRACE(r.name);
    double rho = 0.0;
    const network_summary s = judge_network_with_network_rho(r.climate, stations, samples, r.seed, &rho);
    print(r.name, s);
    std::printf("  %-48s rho %.3f\n", "", rho);
    expect_calibrated(s);
    if (proving) {
      EXPECT_GT(rho, 0.25);
    }
  }
}

// A network of one kind, one group: the prior's between-station variance
// comes out near 0, so each station's r1 is its group's mean, turned into
// rho with the station's own spread of yearly means and its residual part.
// The rows of the network's rho above, under a group's prior.
TEST(Calibration, AGroupsPriorOnANetworkOfOneKind) {
  station_climate slow{10, 0.9, 0.0};
  slow.slow_days = 200.0;
  slow.slow_sd = 0.5;
  struct group_row {
    const char* name;
    station_climate climate;
    std::uint64_t seed;
  };
  const group_row rows[] = {
      {"200-day component, its group's prior", slow, 64},
      {"offsets correlated 0.5, its group's prior", {10, 0.9, 0.3, 0.0, 1.0, 0.5}, 65},
  };
  for (const group_row& r : rows) {
    SCOPED_TRACE(r.name);
    const shrunk_rho_network network = judge_network_with_shrunk_rho({r.climate}, stations, samples, r.seed, true);
    print(r.name, network.climates[0]);
    std::printf("  %-48s prior r1 %.3f, A %.4f, rho %.3f; stations' mean rho %.3f\n", "", network.priors[0].lag_one,
                network.priors[0].between, network.priors[0].rho, network.mean_rho[0]);
    expect_calibrated(network.climates[0]);
  }
}

// A network of two kinds of station, twenty years each: offsets of sd 0.4
// correlated 0.7 from one year to the next, and none. One rho for the whole
// network (0.38 here) is too low for the first kind and too high for the
// second (24 % and 1 % of p <= 0.05 on 200 + 200 such stations). With the kinds named as groups of the
// station table, each group's prior is estimated from its own stations and
// each station shrinks its r1 toward it: both kinds near 5 %. Without
// groups, one prior for both kinds is bimodal where the shrinkage assumes
// one mode: each station's r1 drawn halfway to the network's mean leaves the
// persistent kind at about 15 % (its mean rho 0.54) and the other at 3 %,
// better than one rho but not calibrated; the row holds those figures.
TEST(Calibration, AMixedNetworkWithEachGroupsPrior) {
  const std::vector<station_climate> climates{{20, 0.9, 0.4, 0.0, 1.0, 0.7}, {20, 0.9, 0.0}};
  const char* names[] = {"offsets sd 0.4 correlated 0.7, 20 years", "no offsets, 20 years"};
  for (const bool grouped : {true, false}) {
    const shrunk_rho_network network = judge_network_with_shrunk_rho(climates, stations, samples, 91, grouped);
    for (std::size_t c = 0; c < climates.size(); ++c) {
      const std::string name = std::string(names[c]) + (grouped ? ", its group's prior" : ", one prior");
      SCOPED_TRACE(name);
      print(name.c_str(), network.climates[c]);
      std::printf("  %-48s prior r1 %.3f, A %.4f, rho %.3f; stations' mean rho %.3f\n", "",
                  network.priors[c].lag_one, network.priors[c].between, network.priors[c].rho, network.mean_rho[c]);
      if (grouped) {
        expect_calibrated(network.climates[c]);
      } else if (proving) {
        // Between one rho for all and calibration.
        EXPECT_LT(network.climates[c].share_pooled, 0.20);
        EXPECT_GE(network.climates[c].share_pooled, 0.02);
      }
    }
  }
}

// A station alone with 30 years or more estimates its own rho from its own
// yearly means. Thirty of them know rho only roughly (its standard error is
// near 0.16), and an underestimate narrows the null more than an
// overestimate widens it, while a rho near 0 is overestimated more often than
// not (none is below 0). Measured on 400 stations over five seeds, offsets
// correlated 0.5 gave 5.4-8.8 % (mean 6.4 %), independent offsets 2.5-4.4 %;
// on these 1200 stations 6.1 / 5.8 % and 2.9 / 2.7 %. The shares are held to
// 2-8 %; the distance from uniform p-values is not judged, since this null is
// right only on average over rho's error.
TEST(Calibration, AStationAloneWithThirtyYearsTakesItsOwnRho) {
  const calibration_row rows[] = {
      {"30 years, offsets correlated 0.5, own rho", {30, 0.9, 0.3, 0.0, 1.0, 0.5}, null_kind::ar1_year},
      {"30 years, independent offsets, own rho", {30, 0.9, 0.3}, null_kind::ar1_year},
  };
  std::uint64_t seed = 81;
  for (const calibration_row& r : rows) {
    SCOPED_TRACE(r.name);
    const network_summary s = judge_network(r.climate, r.null, stations_of(1200), samples, seed);
    seed += 10;
    print(r.name, s);
    if (!proving) continue;
    EXPECT_GE(s.share_hours, 0.02);
    EXPECT_LE(s.share_hours, 0.08);
    EXPECT_GE(s.share_pooled, 0.02);
    EXPECT_LE(s.share_pooled, 0.08);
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
    const network_summary s = judge_network(r.climate, r.null, stations_of(100), samples, seed++);
    print(r.name, s);
    if (proving) {
      EXPECT_GT(s.share_pooled, 0.25);
    }
  }
}

// Quantiles shifted by 0.3 of the values' spread are found at three quarters
// of the stations or more, quantiles 20 % too narrow at 95 % or more. With
// yearly offsets of sd 0.3 and ten years the record mean itself wanders by
// about 0.1 of the spread and its own spread is known from ten yearly means
// only: a shift of 0.3 is then found at about 72 % (400 stations), which the
// row holds at 70 %.
TEST(Calibration, WrongQuantilesGiveSmallPValuesUnderEveryNull) {
  struct power_row {
    calibration_row row;
    int stations;
    double at_least;
  };
  const power_row rows[] = {
      {{"shifted 0.3, independent values and null", {10, 0.0, 0.0, 0.3, 1.0}, null_kind::independent}, 100, 0.75},
      {{"shifted 0.3, AR(1) 0.9, ar1 null", {10, 0.9, 0.0, 0.3, 1.0}, null_kind::ar1}, 100, 0.75},
      {{"shifted 0.3, AR(1) 0.9, ar1-year null", {10, 0.9, 0.0, 0.3, 1.0}, null_kind::ar1_year}, 100, 0.75},
      {{"shifted 0.3, AR(1) + offsets, ar1-year null", {10, 0.9, 0.3, 0.3, 1.0}, null_kind::ar1_year}, 400, 0.70},
      {{"too narrow, independent values and null", {10, 0.0, 0.0, 0.0, 1.25}, null_kind::independent}, 100, 0.95},
      {{"too narrow, AR(1) + offsets, ar1-year null", {10, 0.9, 0.3, 0.0, 1.25}, null_kind::ar1_year}, 100, 0.95},
  };
  std::uint64_t seed = 21;
  for (const power_row& r : rows) {
    SCOPED_TRACE(r.row.name);
    const network_summary s = judge_network(r.row.climate, r.row.null, stations_of(r.stations), samples, seed++);
    print(r.row.name, s);
    if (proving) {
      EXPECT_GE(s.share_pooled, r.at_least);
    }
  }
}

// A fault at one hour of the four weighs a quarter in the pooled histogram;
// the any-hour p-value (the hours' largest MSD, each scaled by the median of
// its samples) finds it where the pooled line does not.
TEST(Calibration, AFaultAtOneHourIsFoundByTheAnyHourPValue) {
  station_climate shifted_at_noon{10, 0.9, 0.0, 0.3, 1.0};
  shifted_at_noon.shifted_hour = 12;
  const network_summary s = judge_network(shifted_at_noon, null_kind::ar1_year, stations_of(100), samples, 71);
  print("shifted 0.3 at 12 UTC alone, ar1-year null", s);
  if (proving) {
    EXPECT_GE(s.share_any_hour, 0.90);
    EXPECT_GE(s.share_any_hour, s.share_pooled + 0.2);
  }
}

// Quantiles estimated from 30 reference years (±15-day windows of daily
// values, as siteprep quantiles makes them) carry their own error into a
// check of later years. Taken as known, they give p ≤ 0.05 at about a
// quarter of right stations; each sample simulating the reference years and
// estimating its own quantiles from them keeps the p-values honest, and still
// finds later years shifted by 0.3.
//
// With yearly offsets the test is of the gap between the periods' means, and
// the spread of the yearly means that decides it is estimated from both
// periods and drawn in every sample. Offsets of sd 0.3 with the null's
// parameters from the checked years alone gave 6.8-9.7 % and one checked year
// (ar1 then, no offsets) 43 %; now 4.0 % and 4.5 %, offsets correlated 0.5
// (the station's own rho from 40 years) 6.2-6.5 % on two seeds, its p-values
// not quite uniform (KS 0.10-0.12: the null is right only on average over
// rho's error, as for a station alone). The drawn spread costs power: later
// years shifted by 0.3 over offsets of sd 0.3 were found at 74 % of 400
// stations before and at 66 % now (75 % on the 100 of the row).
TEST(Calibration, QuantilesEstimatedFromReferenceYears) {
  struct reference_row {
    const char* name;
    reference_climate climate;
    bool with_reference;
    int stations;
    double at_least, at_most;
  };
  const reference_row rows[] = {
      {"30 reference years, 10 checked, reference simulated", {30, 10, 15, 0.0}, true, stations, 0.02, 0.08},
      {"10 reference years, 10 checked, reference simulated", {10, 10, 15, 0.0}, true, stations, 0.02, 0.08},
      {"30 reference years, 10 checked, quantiles taken as known", {30, 10, 15, 0.0}, false, 100, 0.15, 1.0},
      {"30 reference years, 10 checked shifted 0.3", {30, 10, 15, 0.3}, true, 100, 0.75, 1.0},
      {"30 reference years, 10 checked, offsets 0.3", {30, 10, 15, 0.0, 0.3}, true, stations, 0.02, 0.08},
      {"10 reference years, 1 checked, offsets 0.3", {10, 1, 15, 0.0, 0.3}, true, stations, 0.02, 0.08},
      {"30 reference years, 10 checked, offsets correlated 0.5", {30, 10, 15, 0.0, 0.3, 0.5}, true, stations, 0.02,
       0.08},
      {"30 reference years, 10 checked shifted 0.3, offsets 0.3", {30, 10, 15, 0.3, 0.3}, true, 100, 0.5, 1.0},
  };
  std::uint64_t seed = 51;
  for (const reference_row& r : rows) {
    SCOPED_TRACE(r.name);
    const network_summary s =
        judge_reference_network(r.climate, r.with_reference, stations_of(r.stations), samples, seed++);
    print(r.name, s);
    if (!proving) continue;
    EXPECT_GE(s.share_hours, r.at_least);
    EXPECT_LE(s.share_hours, r.at_most);
    EXPECT_GE(s.share_pooled, r.at_least);
    EXPECT_LE(s.share_pooled, r.at_most);
    if (r.with_reference) {
      EXPECT_EQ(s.fell_back, 0);
    }
  }
}

}  // namespace
}  // namespace siteboot
