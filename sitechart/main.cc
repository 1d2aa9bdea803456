// sitechart: prepares the plots of one station. It loads the station's time
// series, quantiles and rank histograms by calendar day and six-hourly slot,
// then writes GrADS command files, GrADS data files and text tables.
#include <exception>
#include <iostream>

#include "common/command_line.h"
#include "common/param_group.h"
#include "common/run_error.h"
#include "sitechart/driver.h"
#include "sitechart/parameters.h"

namespace {

// The help text, its key table made from the table that the run reads.
common::program_description sitechart_program() {
  // The key table holds references to fields, so it needs an object to bind to even though nothing
  // is read here. The object must exist until describe_keys has turned the table into text.
  sitechart::parameters unused;
  // The key list follows parameter_keys by itself, but the example group and the lists of files
  // read and written are fixed text and have to be changed by hand along with the keys and
  // outputs.
  return {"sitechart", PROGRAM_VERSION, "sitechart [--help | --version] < param-file",
          R"(sitechart - plot files of one station for GrADS

Usage: sitechart < param-file
       sitechart --help | --version

sitechart prepares the plots of one station: its time series beside seven of
its quantiles (1st, 10th, 25th, 50th, 75th, 90th, 99th percentile) at the
six-hourly slots 00, 06, 12 and 18 UTC, and its rank histograms with their MSD
and p-value, as written by sitebins. It writes GrADS command files, GrADS data
files and plain text tables. It reads one "&param ... /" group from standard
input and takes no other input from the command line.

Keys of the param group (kind, preset; "none": the group must set it):
)" +
      common::describe_keys(sitechart::parameter_keys(unused)) + R"(
Example group:
  &param
    sim_file = 'series.txt', quantile_file = 'quantiles.txt'
    rank_histogram_file = 'rank_histograms.txt'
    year1 = 2001, month1 = 1, year2 = 2010, month2 = 12
    out_dir = 'commands/'
    grads_data_time_series = 'series.grd', grads_data_rank_histogram = 'histograms.grd'
    txt_data_time_series = 'series_table.txt', txt_data_quantiles = 'quantile_table.txt'
    txt_data_rank_histogram = 'histogram_table.txt'
  /

Reads:  sim_file, quantile_file and, with rank histograms, rank_histogram_file.
Writes: under out_dir the GrADS command files vrange_commands,
        time_series_commands, coordinates and msd_and_p-value_00, _06, _12,
        _18 and msd_and_p-value (pooled); grads_data_time_series (per slot and
        day the values of every year, then the 7 quantiles, 32-bit floats);
        grads_data_rank_histogram (100 bins of each of the 5 slots); the three
        text tables. "sitectl sitechart < param-file" writes the GrADS
        descriptors, and station_plots.gs draws the plots.
Exit status: 0 after a run, 1 when a run fails (message "sitechart: ..." on
standard error), 2 for a wrong argument.
)"};
}

}  // namespace

int main(int argc, char** argv) {
  // This comes before anything touches standard input, so --help answers without waiting for a
  // param group. A filled result is the exit status to return; an empty one means that the run
  // should go on.
  if (const auto answered = common::answer_command_line(sitechart_program(), argc, argv)) return *answered;
  try {
    return sitechart::run(std::cin);
  } catch (const std::exception& failure) {
    // Catching std::exception, not just run_error, also turns failures of the standard library,
    // such as running out of memory, into a message and an exit status.
    return common::report_failure("sitechart", failure);
  }
}
