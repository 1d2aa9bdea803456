// The run order of siteboot, callable from main and from tests.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>

#include "siteboot/null_models.h"
#include "siteboot/reference_years.h"

namespace siteboot {

struct run_settings {
  std::int64_t samples = 1000;
  std::uint64_t seed = 1;
  null_kind null = null_kind::ar1_year;
  std::optional<double> year_correlation;  // rho of the yearly offsets; unset: the station's own (ar1-year)
  std::optional<reference_period> reference;  // the quantiles' reference years: simulated and re-estimated per sample
  int threads = 1;
  bool show_progress = false;  // a progress line on standard error
};

constexpr std::int64_t max_samples = 1000000;

// Reads the param group from `parameters`, selects and bins the station's
// values as sitebins does, estimates the null model, simulates the samples
// and writes the bootstrap MSD file that the group names, whole or not at
// all. The report (values per hour, the null model and its parameters, the
// file written) goes to `report`. Throws common::run_error when the run cannot go on.
void run_siteboot(std::istream& parameters, const run_settings& settings, std::ostream& report);

}  // namespace siteboot
