// sitebins: rank histograms of one station's values among their expected
// quantiles, per hour of the hour set and pooled, with MSDs and bootstrap p-values.
#include <cstdio>
#include <iostream>
#include <memory>

#include "bootstrap.h"
#include "observations.h"
#include "parameters.h"
#include "quantile_table.h"
#include "rank_histogram_file.h"
#include "run_error.h"
#include "statistics.h"

namespace {

int run() {
  const sitebins_parameters p = read_parameters(std::cin);
  // The tables (3.5 MB of quantiles) live for the whole run.
  auto tables = std::make_unique<sitebins_tables>();
  tables->station = missing_station(p.miss);
  select_hours(*tables, build_hour_set(p.hour1, p.hour2, p.hour_step, 23));

  load_quantiles(p, *tables);
  if (!count_observations(p, *tables)) {
    std::fputs(" Quantiles missing!?\n", stdout);
    return 0;
  }
  compute_frequencies_and_msd(p, *tables);
  compute_p_values(p, *tables);

  write_rank_histogram_file(p, *tables);
  if (p.grads_out) write_grads_file(p, *tables);
  return 0;
}

}  // namespace

int main() {
  try {
    return run();
  } catch (const std::exception& failure) {
    return report_failure("sitebins", failure);
  }
}
