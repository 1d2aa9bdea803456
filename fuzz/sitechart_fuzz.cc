// The whole sitechart run on a fuzzed param group and fuzzed input files.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "chart_params.h"
#include "driver.h"
#include "fuzz_support.h"
#include "run_error.h"

namespace {

// A window of many years only makes the text tables longer (1460 lines a
// year); a short one keeps the runs fast enough to reach the rest.
constexpr std::int64_t max_fuzzed_years = 20;

}  // namespace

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
    const chart_params p = read_chart_params(first);
    if (p.nyears > max_fuzzed_years) return -1;
    if (!all_names_local({p.sim_file.trimmed(), p.quantile_file.trimmed(), p.rank_histogram_file.trimmed(),
                          p.grads_data_time_series.trimmed(), p.grads_data_rank_histogram.trimmed(),
                          p.txt_data_time_series.trimmed(), p.txt_data_rank_histogram.trimmed(),
                          p.txt_data_quantiles.trimmed(), p.out_dir.trimmed()})) {
      return -1;
    }
    lay_out_run(sections);
    std::istringstream parameters(group);
    run_sitechart(parameters);
  } catch (const run_error&) {
    // A run that cannot go on: an expected outcome. Anything else is a finding.
  }
  return 0;
}
