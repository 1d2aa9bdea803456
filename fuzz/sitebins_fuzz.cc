// The whole sitebins run on a fuzzed param group and fuzzed input files.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "sitebins/driver.h"
#include "sitebins/parameters.h"

namespace {

// Every group: the run reads and writes its files in memory alone.
bool acceptable(const sitebins::parameters&) { return true; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::fuzz_whole_run(data, size, sitebins::read_parameters, acceptable, sitebins::run);
}
