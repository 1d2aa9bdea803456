// The whole sitepool run on a fuzzed param group and a fuzzed joined file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "sitepool/driver.h"
#include "sitepool/parameters.h"

namespace {

bool acceptable(const sitepool::parameters& p) {
  return fuzz::all_names_local({p.infile.trimmed(), p.outfile_p_values.trimmed(), p.outfile_p_freq.trimmed(),
                          p.outfile_q.trimmed(), p.outfile_grads.trimmed(), p.text_output.trimmed()});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::fuzz_whole_run(data, size, sitepool::read_parameters, acceptable, sitepool::run);
}
