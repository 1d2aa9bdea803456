// sitebins: rank histograms of one station's values among their expected
// quantiles, per hour of the hour set and pooled, with MSDs and bootstrap p-values.
#include <exception>
#include <iostream>

#include "common/command_line.h"
#include "common/param_group.h"
#include "common/run_error.h"
#include "sitebins/driver.h"
#include "sitebins/parameters.h"

namespace {

// The help text, its key table made from the table that the run reads.
common::program_description sitebins_program() {
  // The key table holds references to the fields of a parameters object, so the help needs one
  // although it reads no group. It has to live until describe_keys has returned.
  sitebins::parameters unused;
  // Line breaks, quotes and leading spaces inside the raw literals are part of the help text, so
  // indenting them like code would change it. A closing parenthesis directly before a double quote
  // ends a literal; that is how the key list is joined in between the two halves.
  return {"sitebins", PROGRAM_VERSION, "sitebins [--help | --version] < param-file",
          R"(sitebins - rank histograms of one station's values among their quantiles

Usage: sitebins < param-file
       sitebins --help | --version

sitebins places every value of one station's time series among the 99
quantiles (1st to 99th percentile) of its calendar month, day and hour, counts
the 100 rank bins per hour of the hour set, and writes the rank histograms with
their MSD (mean squared departure from the flat 1 % per bin) and bootstrap
p-value (share of bootstrap samples whose MSD is at least as large), per hour
and pooled over the hours (hour 24). It reads one "&param ... /" group from
standard input and takes no other input from the command line.

Keys of the param group (kind, preset; "none": the group must set it):
)" +
      common::describe_keys(sitebins::parameter_keys(unused)) + R"(
Example group:
  &param
    quantile_file = 'quantiles.txt', infile = 'series.txt'
    msd_bootstrap_file = 'bootstrap_msd.txt', outfile = 'rank_histograms.txt'
    hour1 = 0, hour2 = 18, hour_step = 6   ! 00, 06, 12 and 18 UTC
    year1 = 1981, month1 = 1, year2 = 2010, month2 = 12
    grads_out = .true., outfile_grads = 'rank_histograms.grd'
    l_code_in_char = .false., l_round_hour = .false.
  /

Reads:  quantile_file, infile, msd_bootstrap_file.
Writes: outfile, a text table with one line per hour of the set and the pooled
        line (station, lon, lat, hour, number of values, MSD, p-value and 100
        relative frequencies); with grads_out, outfile_grads, 105 32-bit floats
        per hour (lon, lat, count, MSD, p-value, 100 frequencies), pooled block
        last. "sitectl sitebins < param-file" writes its GrADS descriptor.
Exit status: 0 after a run, 1 when a run fails (message "sitebins: ..." on
standard error; a value without quantiles also prints " Quantiles missing!?"
on standard output), 2 for a wrong argument.
)"};
}

}  // namespace

// Arguments are dealt with before standard input is touched, so asking for help never waits for a
// param group.
int main(int argc, char** argv) {
  // The test asks whether there is an answer, not what its value is: an exit status of 0 also ends
  // the program here, and only an empty answer lets the run start.
  if (const auto answered = common::answer_command_line(sitebins_program(), argc, argv)) return *answered;
  try {
    return sitebins::run(std::cin);
  } catch (const std::exception& failure) {
    // Catches more than run_error: a std::bad_alloc while the quantile table grows, for example,
    // also ends in a message and an exit status instead of std::terminate.
    return common::report_failure("sitebins", failure);
  }
}
