// Simulated networks of stations for the calibration tests: six-hourly
// values with the memory of real series, binned among quantiles that are
// right (or deliberately wrong), and the p-values that the bootstrap of each
// null gives them, computed through the same phases as siteboot and sitebins.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/hour_set.h"
#include "siteboot/null_models.h"

namespace siteboot {

// Which of the six-hourly values a station's file holds, and in which order.
enum class record_layout {
  complete,         // every value, in time order
  sorted_by_hour,   // every value, all of hour 0 first, then 6, 12, 18 (each in time order)
  with_gaps,        // in time order, without the days of missing stretches and single missing values
  daily_at_noon,    // only the values of 12 UTC, the hour set still 0, 6, 12, 18
};

struct station_climate {
  int years = 10;
  double phi = 0.0;        // lag-one correlation between six-hourly records
  double offset_sd = 0.0;  // sd of the offset of each year, in units of the record-to-record spread
  double shift = 0.0;      // the values lie this far above their quantiles (in sds of the values)
  double scale = 1.0;      // the values spread this much wider than their quantiles
  double year_correlation = 0.0;  // correlation of the offsets from one year to the next
  record_layout layout = record_layout::complete;
  // A slow anomaly that knows no calendar (a season too wet, a drought
  // crossing the year's end): an AR(1) of this time scale in days, of this sd
  // in units of the record-to-record spread.
  double slow_days = 0.0;
  double slow_sd = 0.0;
  int shifted_hour = -1;  // the shift at this hour of the day alone; -1: at every hour
};

// The station's selected values: of hours 0, 6, 12, 18 of every day of
// `years` years of 365 days from 1991 on (29 February passed over), as the
// layout keeps them, with their times on the six-hour grid.
station_series simulate_station(const station_climate& climate, std::uint64_t seed);

// The series with its values in another order: all of the first hour of the
// set in time order, then the next.
station_series sorted_by_hour(const station_series& series);

// The hour set 0, 6, 12, 18.
common::hour_set six_hourly();

// The p-values of the four hours and the pooled histogram of one station,
// as sitebins computes them from a bootstrap file of `samples` records.
std::vector<float> station_p_values(const station_series& series, null_kind null, std::int64_t samples,
                                    std::uint64_t seed, std::optional<double> year_correlation = std::nullopt);

struct network_summary {
  double share_hours;   // share of the hourly p-values at or below 0.05 (hours with values)
  double share_pooled;  // share of the pooled p-values at or below 0.05 (stations with every hour)
  double ks_pooled;     // Kolmogorov-Smirnov distance of the pooled p-values from uniform
  double ks_hours;      // ... of the hourly p-values
  int stations;
  int pooled_stations;  // stations with values at every hour, whose pooled histogram has a p-value
  double share_any_hour;  // share of the stations' any-hour p-values at or below 0.05
  int fell_back = 0;      // stations whose null fell back to another (too few years)
};

// `stations` stations of one climate, each judged under `null` (with the
// year correlation given, or the station's own rule).
network_summary judge_network(const station_climate& climate, null_kind null, int stations, std::int64_t samples,
                              std::uint64_t seed, std::optional<double> year_correlation = std::nullopt);

// The same under ar1-year with the network's rho, as sitenet chooses it: each
// station's facts gathered first with rho = 0, rho estimated from them all,
// then every station judged with it. `rho` receives the estimate.
network_summary judge_network_with_network_rho(const station_climate& climate, int stations, std::int64_t samples,
                                               std::uint64_t seed, double* rho = nullptr);

// A network of several climates under ar1-year with each station's own rho
// shrunk toward the network's prior, as sitenet chooses it: every station's
// facts gathered first with rho = 0, the prior estimated from them all (or,
// `grouped`, from each climate's stations apart, as a station table's group
// column asks), then each station judged with it. A summary, the prior and
// the stations' mean rho per climate (`stations` stations each).
struct shrunk_rho_network {
  std::vector<network_summary> climates;
  std::vector<double> mean_rho;
  std::vector<year_correlation_prior> priors;
};
shrunk_rho_network judge_network_with_shrunk_rho(const std::vector<station_climate>& climates, int stations,
                                                 std::int64_t samples, std::uint64_t seed, bool grouped = false);

// A station whose quantiles are estimated from its own reference years, as
// siteprep quantiles estimates them, and checked on the years after them:
// standard normal values (an AR(1) of phi from day to day), one a day at 0
// UTC, from 1961 on (29 February passed over), plus an offset per year.
struct reference_climate {
  int reference_years = 30;
  int checked_years = 10;
  int window = 15;  // ± days of the quantiles' window
  double shift = 0.0;  // the checked years lie this far above the reference years (in sds)
  double offset_sd = 0.0;  // sd of the offset of each year, in sds of the daily values
  double year_correlation = 0.0;  // correlation of the offsets from one year to the next
  double phi = 0.0;  // lag-one correlation of the daily values
};

// `stations` such stations, each judged under the ar1-year null, with the
// reference years simulated and their quantiles estimated in every sample
// (`with_reference`; the null estimated from the reference and the checked
// years together, as siteboot --reference does) or with the quantiles taken
// as known (the null from the checked years).
network_summary judge_reference_network(const reference_climate& climate, bool with_reference, int stations,
                                        std::int64_t samples, std::uint64_t seed);

// The same with every value rounded to `step` (in sds), the quantiles
// estimated from the rounded reference values, as siteprep estimates them,
// and each station judged with the rounding-aware null where it applies
// (counted in `rounding_null`).
network_summary judge_rounded_reference_network(const reference_climate& climate, double step, int stations,
                                                std::int64_t samples, std::uint64_t seed, int* rounding_null);

// A station whose values are rounded as observations are: an AR(1) series
// on the six-hour grid (hours 0, 6, 12, 18 of 365 days a year from 1991 on)
// about a seasonal mean, rounded to a step or given in whole °F converted to
// °C and rounded to 0.1; its quantiles are right, and either smooth (those
// of the unrounded values) or rounded as the values are, as quantiles
// estimated from rounded values fall on their grid.
struct rounded_climate {
  int years = 3;
  double phi = 0.9;
  double sd = 1.0;        // sd of the values about their seasonal mean
  double step = 0.1;      // the rounding; unused with fahrenheit
  bool fahrenheit = false;  // the values (°C) are whole °F converted to °C and rounded to 0.1
  double mean = 0.0;
  double seasonal_amplitude = 0.0;  // of the seasonal mean, in the values' units
  bool quantiles_on_grid = false;
};

struct rounded_network_summary {
  network_summary judged;
  int rounding_null = 0;  // stations whose samples simulated the rounding
  int not_calibrated = 0;  // stations marked: quantiles on the grid that stay put
};

// `stations` such stations, each judged under `null` as siteboot judges them:
// with the rounding-aware null where it applies (`rounding_aware`), or with
// the null of smooth scores.
rounded_network_summary judge_rounded_network(const rounded_climate& climate, null_kind null, bool rounding_aware,
                                              int stations, std::int64_t samples, std::uint64_t seed);

}  // namespace siteboot
