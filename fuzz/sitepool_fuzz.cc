// The whole sitepool run on a fuzzed param group and a fuzzed joined file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "sitepool/driver.h"
#include "sitepool/parameters.h"

namespace {

// Every group: the run reads and writes its files in memory alone.
bool acceptable(const sitepool::parameters&) { return true; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::fuzz_whole_run(data, size, sitepool::read_parameters, acceptable, sitepool::run);
}
