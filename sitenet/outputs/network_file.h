// The NetCDF file of a network (CF-1.8): per station its position and code,
// and per hour of the set and the pooled line its count, MSD, p-value and
// rank histogram.
#pragma once

#include <filesystem>

#include "sitenet/outputs/network_results.h"

namespace sitenet::outputs {

// Writes `path` whole under a temporary name, then renames it. Throws
// common::run_error naming the file when the NetCDF library refuses.
void write_network_file(const std::filesystem::path& path, const network_settings& settings,
                        const network_results& network);

}  // namespace sitenet::outputs
