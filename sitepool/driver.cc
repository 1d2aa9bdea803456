/*
 * Carries one sitepool run from its param group to the output files. Reading the joined file
 * leaves plain sums and counts in the statistics; normalising turns these into means and shares,
 * from which the axis limits and the outputs are then made.
 */
#include "sitepool/driver.h"

#include <memory>
#include <string>

#include "common/hour_set.h"
#include "common/run_error.h"
#include "common/text_source.h"
#include "sitepool/grads_output.h"
#include "sitepool/joined_file.h"
#include "sitepool/parameters.h"
#include "sitepool/pooled_statistics.h"
#include "sitepool/progress.h"
#include "sitepool/text_outputs.h"

namespace sitepool {

int run(std::istream& parameter_input) {
  const parameters params = read_parameters(parameter_input);
  // Hour 24 is the stations' pooled line, so the set may reach it.
  const common::hour_set hours = common::build_hour_set(params.hour1, params.hour2, params.hour_step, 24);

  // The pooled statistics (about 20 kB) live on the heap rather than the stack.
  auto stations = std::make_unique<station_list>();
  auto stats = std::make_unique<pooled_statistics>();
  clear_stations(*stations, params.miss);

  {
    // The inner block ends the life of the input source before any output is written.
    common::text_source infile(params.infile.trimmed(), "infile");
    pass_over_first_line(infile, params.infile.trimmed());
    write_progress_line(opened_infile_line(params.infile));
    read_joined_file(infile, params, hours, *stations, *stats);
  }
  write_progress_line(read_infile_line(stations->n_lines, stations->n_stations));
  // This is a warning and not a failure: the run goes on, writes its outputs and returns 0.
  if (stations->n_stations == 0) {
    common::report_warning("sitepool", "no station found in infile '" + std::string(params.infile.trimmed()) +
                                   "': no data line of an hour of the hour set (is l_code_in_char right?)");
  }

  // Must run once, after the last record is added and before the limits are computed: a second
  // call would divide the means by the counts again.
  normalise_statistics(*stats, hours, params.nbins_p);
  const axis_limits limits = compute_axis_limits(*stats, params.nbins_p);

  write_summary(params.text_output.trimmed(), params, hours, stations->n_stations, *stats, limits);
  write_pooled_histograms(params.outfile_q.trimmed(), hours, *stats);
  write_station_p_values(params.outfile_p_values.trimmed(), *stations);
  write_p_value_histograms(params.outfile_p_freq.trimmed(), hours, params.nbins_p, *stats);
  if (params.grads_out) write_pool_grads(params.outfile_grads.trimmed(), hours, params.nbins_p, *stats);
  return 0;
}

}  // namespace sitepool
