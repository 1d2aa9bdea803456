// The pool step, run once all stations have had their turn: the state of
// every station in the order of the table, failed.tsv, and the joined rank
// histogram file and sitepool's outputs for each code kind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sitenet/plan.h"
#include "sitepool/parameters.h"
#include "sitenet/station_run.h"

namespace sitenet {

struct network_summary {
  std::vector<station_report> stations;      // in the order of the table
  std::size_t done = 0, failed = 0;          // a station never finished counts as failed
  std::size_t without_values = 0;            // of the done ones: no value counted in the pooled line
  std::size_t null_fallbacks = 0;            // of the done ones: samples drawn under another null than asked
  std::size_t many_ties = 0;                 // of the done ones: more than 1 % of the values tied
  std::vector<std::string> pool_failures;    // "integer network: sitepool: ..." when a pool could not be made
  std::vector<std::string> output_failures;  // a network output or station chart that could not be made
};

// Counts the stations' states, writes failed.tsv, joins the done stations of
// each code kind in the order of the table and runs sitepool over them. A
// station without a record (its worker or task stopped) is reported as
// failed by sitenet. The network outputs are the next step's.
network_summary pool_network(const run_plan& plan);

// Counts the done stations without values, those whose null fell back and
// those with many tied values into summary, from their rank histogram and facts files. A file that cannot
// be read counts for neither: the network outputs name it.
void count_done_stations(const run_plan& plan, network_summary& summary);

// sitepool's group over the joined file of one code kind in the network
// folder, naming its outputs by their final or their temporary names.
sitepool::parameters pool_parameters(const run_plan& plan, bool code_in_char, bool temporary_names);

}  // namespace sitenet
