// Simulated networks of stations for the calibration tests: six-hourly
// values with the memory of real series, binned among quantiles that are
// right (or deliberately wrong), and the p-values that the bootstrap of each
// null gives them, computed through the same phases as siteboot and sitebins.
#pragma once

#include <cstdint>
#include <vector>

#include "common/hour_set.h"
#include "siteboot/null_models.h"

namespace siteboot {

struct station_climate {
  int years = 10;
  double phi = 0.0;        // lag-one correlation between six-hourly records
  double offset_sd = 0.0;  // sd of the offset of each year, in units of the record-to-record spread
  double shift = 0.0;      // the values lie this far above their quantiles (in sds of the values)
  double scale = 1.0;      // the values spread this much wider than their quantiles
};

// The station's selected values: hours 0, 6, 12, 18 of every day of `years`
// years of 365 days, in time order.
station_series simulate_station(const station_climate& climate, std::uint64_t seed);

// The hour set 0, 6, 12, 18.
common::hour_set six_hourly();

// The p-values of the four hours and the pooled histogram of one station,
// as sitebins computes them from a bootstrap file of `samples` records.
std::vector<float> station_p_values(const station_series& series, null_kind null, std::int64_t samples,
                                    std::uint64_t seed);

struct network_summary {
  double share_hours;   // share of the hourly p-values at or below 0.05
  double share_pooled;  // share of the pooled p-values at or below 0.05
  double ks_pooled;     // Kolmogorov-Smirnov distance of the pooled p-values from uniform
  double ks_hours;      // ... of the hourly p-values
  int stations;
};

// `stations` stations of one climate, each judged under `null`.
network_summary judge_network(const station_climate& climate, null_kind null, int stations, std::int64_t samples,
                              std::uint64_t seed);

}  // namespace siteboot
