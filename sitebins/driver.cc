#include "driver.h"

#include <cstdio>
#include <memory>

#include "bootstrap.h"
#include "observations.h"
#include "parameters.h"
#include "quantile_table.h"
#include "rank_histogram_file.h"
#include "run_error.h"
#include "statistics.h"

int run_sitebins(std::istream& parameters) {
  const sitebins_parameters p = read_parameters(parameters);
  // The tables (3.5 MB of quantiles) live for the whole run.
  auto tables = std::make_unique<sitebins_tables>();
  tables->station = missing_station(p.miss);
  select_hours(*tables, build_hour_set(p.hour1, p.hour2, p.hour_step, 23));

  load_quantiles(p, *tables);
  if (!count_observations(p, *tables)) {
    if (std::fputs(" Quantiles missing!?\n", stdout) == EOF || std::fflush(stdout) != 0) {
      throw run_error("cannot write standard output");
    }
    return 0;
  }
  compute_frequencies_and_msd(p, *tables);
  compute_p_values(p, *tables);

  write_rank_histogram_file(p, *tables);
  if (p.grads_out) write_grads_file(p, *tables);
  return 0;
}
