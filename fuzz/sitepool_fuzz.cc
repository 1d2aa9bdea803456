// The whole sitepool run on a fuzzed param group and a fuzzed joined file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "driver.h"
#include "fuzz_support.h"
#include "pool_params.h"
#include "run_error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz_sections sections = split_sections(data, size);
  const std::string group(sections.param_group);
  try {
    // The same reading as the run's own, only to keep every file in the scratch directory.
    std::istringstream first(group);
    const pool_params p = read_pool_params(first);
    if (!all_names_local({p.infile.trimmed(), p.outfile_p_values.trimmed(), p.outfile_p_freq.trimmed(),
                          p.outfile_q.trimmed(), p.outfile_grads.trimmed(), p.text_output.trimmed()})) {
      return -1;
    }
    lay_out_run(sections);
    std::istringstream parameters(group);
    run_sitepool(parameters);
  } catch (const run_error&) {
    // A run that cannot go on: an expected outcome. Anything else is a finding.
  }
  return 0;
}
