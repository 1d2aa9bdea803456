// The run order of siteboot, callable from main and from tests.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>

#include "siteboot/options.h"

namespace siteboot {

// Reads the param group from `parameters`, selects and bins the station's
// values as sitebins does, estimates the null model, simulates the samples
// and writes the bootstrap MSD file that the group names, whole or not at
// all. The report (values per hour, the null model and its parameters, the
// file written) goes to `report`; with settings.facts_only, only the
// station's facts go there and no file is written. Throws common::run_error when the run cannot go on.
void run_siteboot(std::istream& parameters, const run_settings& settings, std::ostream& report);

}  // namespace siteboot
