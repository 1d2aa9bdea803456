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

namespace {

// Which cell lacks its quantiles and which value needed them; an unreadable
// quantile file, most often a station field that does not match
// l_code_in_char, is named as the cause.
std::string missing_quantiles_message(const parameters& p, const loaded_quantiles& quantiles,
                                      const selection_outcome& selection) {
  const std::string quantile_file = "quantile_file '" + std::string(p.quantile_file.trimmed()) + "'";
  const std::string missing = "no quantiles for month " + std::to_string(selection.missing_month) + ", day " +
                              std::to_string(selection.missing_day) + ", hour " +
                              std::to_string(selection.missing_hour);
  const std::string needed_by = "needed by the value on line " + std::to_string(selection.missing_line) +
                                " of infile '" + std::string(p.infile.trimmed()) + "'";
  if (quantiles.records_read == 0) {
    return "not one record of " + quantile_file + " could be read (is l_code_in_char right?): " + missing + ", " +
           needed_by;
  }
  return missing + " in " + quantile_file + ", " + needed_by;
}

}  // namespace

int run(std::istream& parameter_input) {
  const parameters p = read_parameters(parameter_input);
  const common::hour_set hours = common::build_hour_set(p.hour1, p.hour2, p.hour_step, 23);

  const loaded_quantiles quantiles = load_quantiles(p);
  const counted_values counted = count_values(p, hours, quantiles.table);
  if (counted.selection.quantiles_missing) {
    if (std::fputs(" Quantiles missing!?\n", stdout) == EOF || std::fflush(stdout) != 0) {
      throw common::run_error("cannot write standard output");
    }
    // A stop, not a run: no output is written, and the status says so.
    throw common::run_error(missing_quantiles_message(p, quantiles, counted.selection));
  }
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

  const station_results results{station, histograms, p_values.p_value};
  write_rank_histogram_file(p, hours, results);
  if (p.grads_out) write_grads_file(p, hours, results);
  return 0;
}

}  // namespace sitebins
