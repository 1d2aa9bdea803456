#include "sitebins/driver.h"

#include <cstdio>

#include "common/hour_set.h"
#include "common/run_error.h"
#include "sitebins/bootstrap.h"
#include "sitebins/observations.h"
#include "sitebins/parameters.h"
#include "sitebins/quantile_table.h"
#include "sitebins/rank_histogram_file.h"
#include "sitebins/statistics.h"

namespace sitebins {

int run(std::istream& parameter_input) {
  const parameters p = read_parameters(parameter_input);
  const common::hour_set hours = common::build_hour_set(p.hour1, p.hour2, p.hour_step, 23);

  const loaded_quantiles quantiles = load_quantiles(p);
  const counted_values counted = count_values(p, hours, *quantiles.table);
  if (counted.selection.quantiles_missing) {
    if (std::fputs(" Quantiles missing!?\n", stdout) == EOF || std::fflush(stdout) != 0) {
      throw common::run_error("cannot write standard output");
    }
    return 0;
  }
  const rank_histograms histograms = compute_histograms(counted.counts, hours, p.miss);

  // The outputs carry the station fields of the record read last: those of
  // the bootstrap file, or of the quantile file when the former has none.
  common::station_fields station = quantiles.station;
  const p_values p_values = compute_p_values(p, hours, histograms, station);

  const station_results results{station, histograms, p_values.p_value};
  write_rank_histogram_file(p, hours, results);
  if (p.grads_out) write_grads_file(p, hours, results);
  return 0;
}

}  // namespace sitebins
