// The results of every station of a network, read back from the stations'
// rank histogram files: what the NetCDF file, the maps and the report show.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/bootstrap_tail.h"
#include "common/domain.h"
#include "common/multiple_testing.h"
#include "siteboot/year_correlation.h"
#include "sitenet/outputs/network_outputs.h"

namespace sitenet::outputs {

// One line of a rank histogram file. Values whose magnitude is not below that
// of miss are held as miss itself, so that one number marks them everywhere.
struct hour_result {
  std::int32_t count = 0;
  float msd = 0.0f;
  float p_value = 0.0f;
  std::array<float, common::n_bins> freq{};
};

struct station_row {
  std::string code;
  bool code_in_char = false;
  std::string name;       // from the station table; may be empty
  std::string null_used;  // from siteboot's facts; empty when it left none
  std::string null_fallback;  // from siteboot's facts: why null_used is not the null asked for; may be empty
  double tied_share = std::nan("");  // from siteboot's facts; NaN when it left none
  // ar1-year: the rho of the station's yearly offsets and where it came from,
  // from siteboot's facts; NaN and unset when they do not say.
  double year_correlation = std::nan("");
  std::optional<siteboot::year_correlation_source> year_correlation_from;
  double year_correlation_weight = std::nan("");
  // From siteboot's facts: quantiles on the data's grid that stay put
  // through the year, where no null is calibrated.
  bool runs_not_calibrated = false;
  float lon = 0.0f;
  float lat = 0.0f;
  std::filesystem::path dir;
  std::vector<hour_result> hours;  // by network_results::hours
  // From the bootstrap MSD file's columns, by network_results::hours: the
  // p-value (b + 1) / (N + 1), or the tail estimate where b = 0, and its
  // q-value over the stations of that hour. NaN where there is none.
  std::vector<common::p_value_estimate> p_estimates;
  std::vector<double> q_values;
  common::p_value_estimate any_hour;  // some hour of the set out of place
};

struct network_results {
  std::vector<std::int32_t> hours;  // the hour set, then 24
  std::vector<station_row> stations;
  std::vector<failed_station> failed;
  std::vector<common::hour_discoveries> discoveries;  // by hours: p <= 0.05, by chance, q <= 0.05
};

// Reads each station's rank_histograms.txt; the file must hold one line for
// every hour of the set and the pooled line. A station whose file cannot be
// read, or lacks a line, is added to the failed ones with the reason.
network_results read_network_results(const network_settings& settings, const std::vector<station_result>& succeeded,
                                     const std::vector<failed_station>& failed);

// Whether the station had no values at all: its pooled line counts none.
bool without_values(const station_row& station);

// Whether siteboot drew the station's samples under another null than the
// one asked for (too few years for ar1-year).
bool null_fell_back(const station_row& station, const network_settings& settings);

// Ties above this share of a station's values comb its rank histogram.
inline constexpr double tied_share_limit = 0.01;
bool many_ties(const station_row& station);

// The count of the pooled line of a station's rank histogram file; nullopt
// when the file cannot be read or holds no pooled line.
std::optional<std::int32_t> pooled_count(const std::filesystem::path& rank_histogram_file, bool code_in_char);

// Whether an hour's line carries a histogram: values counted and a first
// frequency that is not missing (the test by which sitepool takes a line).
bool has_histogram(const hour_result& hour, float miss);

// The classes of the maps and the report, by the first threshold that the
// p-value does not pass: p <= 0.001, p <= 0.01, p <= 0.05, p > 0.05; no data
// when the line holds no histogram or its p-value is NaN or missing.
enum class p_value_class { below_0001, below_001, below_005, above_005, no_data };
inline constexpr std::size_t p_value_classes = 5;
p_value_class classify_p_value(const hour_result& hour, float miss);

// "06" for hour 6, "24" for the pooled line: the hour in file names.
std::string hour_name(std::int32_t hour);

// "06 UTC", or "all hours pooled" for hour 24: the hour in titles.
std::string hour_title(std::int32_t hour);

}  // namespace sitenet::outputs
