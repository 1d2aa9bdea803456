// siteprep's NetCDF reader on a fuzzed file in memory, read for its variable
// "tas" as the seed files name it. Only the classic formats (CDF-1, CDF-2,
// CDF-5) are fuzzed: on malformed NetCDF-4 files the HDF5 library below
// leaks and grows its memory from file to file, past any limit of a long run.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/run_error.h"
#include "siteprep/netcdf_series.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.substr(0, 3) != "CDF") return -1;
  try {
    siteprep::read_netcdf_series_bytes(bytes, "in.nc", "tas", std::nullopt, {});
  } catch (const common::run_error&) {
  }
  return 0;
}
