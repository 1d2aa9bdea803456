// The reference years of a station whose quantiles were estimated from its
// own values (siteprep quantiles): their values, which each bootstrap sample
// simulates jointly with the checked years to estimate its own quantiles.
#pragma once

#include <cstdint>

#include "common/reference_years.h"
#include "siteboot/null_models.h"
#include "siteboot/station_values.h"

namespace siteboot {

// The years Y1-Y2 and the window of ±DAYS days that the quantile file was
// estimated with.
struct reference_period {
  std::int32_t first_year = 0;
  std::int32_t last_year = 0;
  std::int32_t window = common::preset_reference_window;
};

// Every value of infile in the reference years that sitebins would select
// (the station's hour set, hour rounding and missing values alike), with its
// time on the hour grid. Throws common::run_error when there is none, or
// where a value has no quantiles in quantile_file.
reference_values read_reference_values(const station_inputs& inputs, const reference_period& period);

}  // namespace siteboot
