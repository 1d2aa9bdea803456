// The facts of one station's bootstrap, beside its bootstrap file: what the
// samples were drawn under and from, as data for the programs that start
// siteboot (the report on standard output is for people).
//
// "<bootstrap file>.facts", tab-separated, a header line "fact\tkey\tvalue"
// and a row per fact:
//   null                 the null used, after any fallback (ar1-year -> ar1)
//   null_fallback        why the null asked for fell back, as a sentence
//                        ("2 years: too few for yearly offsets, ..."); only then
//   values        <hour> values of that hour of the set; key "all": every value
//   years                calendar years of the values
//   phi, sigma2, tau2    the null's parameters
//   yearly_mean_score <year>  mean normal score of the year's values
//   tied_share           share of the values equal to one of their quantiles
//                        (rounded values; each goes to the bin above)
//   year_correlation <source>  ar1-year: the rho of the yearly offsets, and
//                        where it came from (year_correlation_source_name)
//   year_correlation_weight  the weight of the station's own r1 where rho
//                        was shrunk toward a network's prior
//   value_grid_step      the gap between neighbouring distinct values that the values see
//   value_grid_values    the station's distinct values
//   rounding_null        1 where each sample put its values onto that grid (value_grid.h), else 0
//   calibration          "quantiles on the data's grid: not calibrated" where the
//                        quantiles form runs on the grid that stay put through
//                        the year; no row otherwise
// Readers find rows by fact and skip the facts they do not know, so that new
// facts are new rows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/hour_set.h"
#include "siteboot/null_models.h"

namespace siteboot {

struct station_facts {
  null_kind null = null_kind::independent;
  std::string null_fallback;  // empty where the null asked for was used (or an older siteboot does not say)
  std::vector<std::pair<std::int32_t, std::int64_t>> values_per_hour;  // hour, values
  std::int64_t values = 0;
  std::int32_t years = 0;
  double phi = 0.0, sigma2 = 1.0, tau2 = 0.0;
  std::vector<std::pair<std::int32_t, double>> yearly_mean_scores;  // year, in ascending order
  // 0 where no value was selected; NaN where a facts file of an older
  // siteboot does not say.
  double tied_share = std::numeric_limits<double>::quiet_NaN();
  // ar1-year: rho and its source; unset under the other nulls and in facts
  // of an older siteboot.
  std::optional<year_correlation_source> year_correlation_from;
  double year_correlation = 0.0;
  double year_correlation_weight = 0.0;
  // The grid of the values; NaN and 0 where an older siteboot does not say.
  double grid_step = std::numeric_limits<double>::quiet_NaN();
  std::int64_t grid_values = 0;
  bool rounding_null = false;
  bool runs_not_calibrated = false;
};

// Tied values as a share of the values selected; 0 when none was selected.
double tied_share(std::int64_t tied_values, std::int64_t values);

station_facts gather_station_facts(const common::hour_set& hours, const station_series& series,
                                   const null_model& model);

// The facts file of a bootstrap file.
std::filesystem::path facts_path(const std::filesystem::path& bootstrap_file);

std::string facts_text(const station_facts& facts);

// Reads a facts file; nullopt when there is none. Throws common::run_error
// naming the file and line when a known fact cannot be read.
std::optional<station_facts> read_station_facts(const std::filesystem::path& path);

}  // namespace siteboot
