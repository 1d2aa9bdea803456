/*
 * Carries one run from the param group to the output files. The quantile table is loaded first
 * because counting ranks each selected value against it; the counts become histograms, whose MSDs
 * are then compared with the bootstrap samples. The checks on the reading of infile stand between
 * counting and histograms, so a run that they stop has written no output file. A bootstrap file
 * that does not fit the hour set only brings a warning, and the outputs are still written.
 */
#include "sitebins/driver.h"

#include <cstdio>
#include <string>

#include "common/hour_set.h"
#include "common/run_error.h"
#include "sitebins/bootstrap.h"
#include "sitebins/observations.h"
#include "sitebins/parameters.h"
#include "sitebins/quantile_table.h"
#include "sitebins/rank_histogram_file.h"
#include "sitebins/series_checks.h"
#include "sitebins/statistics.h"

namespace sitebins {

int run(std::istream& parameter_input) {
  const parameters p = read_parameters(parameter_input);
  const common::hour_set hours = common::build_hour_set(p.hour1, p.hour2, p.hour_step, 23);

  const loaded_quantiles quantiles = load_quantiles(p);
  const counted_values counted = count_values(p, hours, quantiles.table);
  // Counting ends at the first selected value without quantiles, so the counts are partial here
  // and must not go on to compute_histograms.
  if (counted.selection.quantiles_missing) stop_for_missing_quantiles(p, quantiles, counted.selection);
  require_readable_records(p, counted.selection);
  report_series_warnings("sitebins", p, hours, counted.selection);
  const rank_histograms histograms = compute_histograms(counted.counts, hours, p.miss);

  // The outputs carry the station fields of the record read last: those of
  // the bootstrap file, or of the quantile file when the former has none.
  common::station_fields station = quantiles.station;
  const p_values p_values = compute_p_values(p, hours, histograms, station);
  if (!p_values.first_record_fills_its_line) {
    common::report_warning("sitebins", "the first record of msd_bootstrap_file '" +
                                           std::string(p.msd_bootstrap_file.trimmed()) +
                                           "' does not end at the end of its first line: was it made for another "
                                           "hour set? This one needs " +
                                           std::to_string(5 + hours.count) + " values a record");
  }

  // Built after compute_p_values, which may still change station.
  const station_results results{station, histograms, p_values.p_value};
  write_rank_histogram_file(p, hours, results);
  if (p.grads_out) write_grads_file(p, hours, results);
  return 0;
}

}  // namespace sitebins
