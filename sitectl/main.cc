// sitectl: writes the GrADS descriptors (.ctl files) of the GrADS data files
// that a run of sitebins, sitepool or sitechart writes, from the param group
// of that run, so that GrADS reads the files as the run laid them out.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>

#include "common/command_line.h"
#include "common/run_error.h"
#include "sitectl/grads_descriptors.h"

namespace {

// Holds no key table, unlike sitechart's help, because the keys are those of whichever program is
// named. The list of descriptors and their variables is fixed text, to be kept in step with the
// descriptor functions.
const common::program_description sitectl_program{
    "sitectl", PROGRAM_VERSION, "sitectl sitebins|sitepool|sitechart < param-file",
    R"(sitectl - GrADS descriptors for the GrADS data files of a run

Usage: sitectl sitebins < param-file
       sitectl sitepool < param-file
       sitectl sitechart < param-file
       sitectl --help | --version

GrADS reads a binary data file through a data descriptor (.ctl file) that
tells it the file's layout. sitectl reads the same "&param ... /" group that a
run of the named program read (with that program's own reader, keys and
presets) and writes, next to each GrADS data file of that run, its
descriptor: the data file's name with ".ctl" appended. It prints the names of
the descriptors it wrote. The layout follows the run's hour set, nbins_p and
date window; UNDEF is the run's missing-value code miss.

Descriptors (every block of hours or slots is an ensemble member named by its
hour, 24 for the pooled histogram; rank bin j is level z = j):
  sitebins   outfile_grads: longitude, latitude, count, msd, p_value, freq
  sitepool   outfile_grads: p_freq (levels 1 to nbins_p), q_pooled
  sitechart  grads_data_time_series: ts (level z = year index), quant (levels
             1 to 7: quantiles 1, 10, 25, 50, 75, 90, 99), time = day of year;
             grads_data_rank_histogram: hist
The GrADS scripts station_plots.gs and pool_plots.gs (installed under
share/station_quantile_checks/grads) draw the plots.

Example:
  sitechart < chart.param && sitectl sitechart < chart.param
  grads -blc "run station_plots.gs series.grd.ctl histograms.grd.ctl commands/ plots/ 10637"

Exit status: 0 when the descriptors are written, 1 when they cannot be (a
param group that cannot be read, a run without GrADS data files; message
"sitectl: ..." on standard error), 2 for wrong arguments.
)"};

}  // namespace

int main(int argc, char** argv) {
  // argv[1] is used as a program name only when it is the sole argument. With none, or with more
  // than one as in "sitectl sitebins extra", the name stays empty and the branch below deals with
  // the call.
  const std::string_view program = argc == 2 ? argv[1] : "";
  if (program != "sitebins" && program != "sitepool" && program != "sitechart") {
    // This case has to be taken out first: for a bare call answer_command_line may return nothing,
    // as sitechart relies on to start its run, and the line below dereferences the result without
    // a test.
    if (argc == 1) return common::refuse_arguments(sitectl_program, "name the program whose run the param group is for");
    // What arrives here is --help, --version or wrong arguments, and the answer is the exit
    // status.
    return *common::answer_command_line(sitectl_program, argc, argv);
  }
  try {
    // All descriptors are complete before the first is written, so an error in the param group
    // leaves no file behind.
    const auto descriptors = grads::make_descriptors(program, std::cin);
    grads::write_descriptors(descriptors);
    // Names are printed only after every file has been written, so a run that fails while writing
    // lists none of them.
    for (const grads::grads_descriptor& d : descriptors) std::printf("%s\n", d.path.c_str());
    return 0;
  } catch (const std::exception& failure) {
    return common::report_failure("sitectl", failure);
  }
}
