// The network's own outputs after the pool (network.nc, maps, report) and the
// charts of the stations named by --charts.
#pragma once

#include <string>
#include <vector>

#include "sitenet/plan.h"
#include "sitenet/station_run.h"

namespace sitenet {

// Returns what could not be made, each naming its file or station; the rest
// is made all the same.
std::vector<std::string> make_network_outputs(const run_plan& plan, const std::vector<station_report>& stations);

}  // namespace sitenet
