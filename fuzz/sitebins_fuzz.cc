// The whole sitebins run on a fuzzed param group and fuzzed input files.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "sitebins/driver.h"
#include "sitebins/parameters.h"

namespace {

bool acceptable(const sitebins::parameters& p) {
  return fuzz::all_names_local({p.infile.trimmed(), p.outfile.trimmed(), p.quantile_file.trimmed(),
                          p.msd_bootstrap_file.trimmed(), p.outfile_grads.trimmed()});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::fuzz_whole_run(data, size, sitebins::read_parameters, acceptable, sitebins::run);
}
