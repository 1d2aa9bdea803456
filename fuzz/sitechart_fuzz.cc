// The whole sitechart run on a fuzzed param group and fuzzed input files.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "sitechart/parameters.h"
#include "sitechart/driver.h"

namespace {

// A window of many years only makes the text tables longer (1460 lines a
// year); a short one keeps the runs fast enough to reach the rest.
constexpr std::int64_t max_fuzzed_years = 20;

bool acceptable(const sitechart::parameters& p) { return p.nyears <= max_fuzzed_years; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::fuzz_whole_run(data, size, sitechart::read_parameters, acceptable, sitechart::run);
}
