// siteprep's NetCDF reader on a fuzzed file in memory, read for its variable
// "tas" as the seed files name it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/run_error.h"
#include "siteprep/netcdf_series.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    siteprep::read_netcdf_series_bytes(std::string_view(reinterpret_cast<const char*>(data), size), "in.nc", "tas",
                                       std::nullopt, {});
  } catch (const common::run_error&) {
  }
  return 0;
}
