// The local engine: the stations' work in N worker processes on this machine.
#pragma once

#include <cstddef>

#include "sitenet/plan.h"
#include "sitenet/station_run.h"

namespace sitenet {

struct engine_counts {
  std::size_t made = 0, up_to_date = 0, failed = 0;
};

// Runs every station of the plan that is not up to date (all with `force`),
// at most `jobs` at a time, in the order of the table, showing progress.
engine_counts run_local(const run_plan& plan, const station_programs& programs, int jobs, bool force);

}  // namespace sitenet
