// sitepool: summarises the rank histograms of many stations, read from one
// joined rank histogram file, per hour of the hour set.
#include <exception>
#include <iostream>

#include "common/command_line.h"
#include "common/param_group.h"
#include "common/run_error.h"
#include "sitepool/driver.h"
#include "sitepool/parameters.h"

namespace {

// The help text, its key table made from the table that the run reads.
common::program_description sitepool_program() {
  // Only gives the key table fields to bind to; no param group is read into it.
  sitepool::parameters unused;
  // The help text is two literals with the key list spliced in between, so a key added to
  // parameter_keys shows up in --help by itself, whereas the example group and the file lists are
  // plain text to be kept in step by hand.
  return {"sitepool", PROGRAM_VERSION, "sitepool [--help | --version] < param-file",
          R"(sitepool - summary of the rank histograms of many stations

Usage: sitepool < param-file
       sitepool --help | --version

sitepool reads the rank histogram files that sitebins wrote for many stations,
joined one after another into one file (cat station1.txt station2.txt ...),
and writes per hour of its hour set the mean rank histogram over the stations,
the histogram of the stations' p-values, the shares of stations with
p <= 0.001, <= 0.01 and <= 0.05, and the p-value of every station's pooled
line (hour 24). It reads one "&param ... /" group from standard input and
takes no other input from the command line.

Keys of the param group (kind, preset; "none": the group must set it):
)" +
      common::describe_keys(sitepool::parameter_keys(unused)) + R"(
Example group:
  &param
    infile = 'joined.txt'
    text_output = 'summary.txt', outfile_q = 'q_pooled.txt'
    outfile_p_values = 'p_values.txt', outfile_p_freq = 'p_freq.txt'
    grads_out = .true., outfile_grads = 'pool.grd'
    nbins_p = 20
    hour1 = 0, hour2 = 24, hour_step = 6   ! 00, 06, 12, 18 UTC and the pooled lines
    l_code_in_char = .false.
  /

Reads:  infile.
Writes: text_output, outfile_q, outfile_p_values, outfile_p_freq; with
        grads_out, outfile_grads: per hour of the set nbins_p p-value shares
        and 100 mean frequencies as 32-bit floats. "sitectl sitepool <
        param-file" writes its GrADS descriptor. Standard output: two progress
        lines.
Exit status: 0 after a run, 1 when a run fails (message "sitepool: ..." on
standard error), 2 for a wrong argument.
)"};
}

}  // namespace

// Settles the command line first and only then touches standard input, so asking for help does not
// wait for a param group.
int main(int argc, char** argv) {
  // A returned value is the exit status of an invocation that is already dealt with; an empty one
  // means that the run should start.
  if (const auto answered = common::answer_command_line(sitepool_program(), argc, argv)) return *answered;
  try {
    return sitepool::run(std::cin);
  } catch (const std::exception& failure) {
    // Errors thrown anywhere in the run, from a bad key to an output that cannot be written, end
    // here and become the message and the exit status.
    return common::report_failure("sitepool", failure);
  }
}
