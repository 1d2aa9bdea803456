// The pool step, run once all stations have had their turn: the state of
// every station in the order of the table, the joined rank histogram file and
// sitepool's outputs for each code kind, failed.tsv, and the network outputs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sitenet/plan.h"
#include "sitepool/parameters.h"
#include "sitenet/station_run.h"

namespace sitenet {

struct station_report {
  const station_entry* station = nullptr;
  station_status status;
};

struct network_summary {
  std::vector<station_report> stations;    // in the order of the table
  std::size_t done = 0, failed = 0;        // a station never finished counts as failed
  std::vector<std::string> pool_failures;  // "integer network: sitepool: ..." when a pool could not be made
};

// The state of every station of the plan, as the run folder records it; a
// station without a record counts as failed by sitenet when
// `unfinished_as_failed` (after the run), else as pending.
std::vector<station_report> read_station_reports(const run_plan& plan, bool unfinished_as_failed = true);

// Joins the done stations of each code kind in the order of the table, runs
// sitepool over them, writes failed.tsv and the network outputs, and draws the
// charts that the plan asks for. A station without a record (its worker or
// task stopped) is reported as failed by sitenet.
network_summary pool_network(const run_plan& plan);

// sitepool's group over the joined file of one code kind in the network
// folder, naming its outputs by their final or their temporary names.
sitepool::parameters pool_parameters(const run_plan& plan, bool code_in_char, bool temporary_names);

}  // namespace sitenet
