// The report of a network run: one HTML page that holds everything it shows
// (styles, script, the pooled map as embedded PNG, charts as SVG), so that it
// opens without network access.
#pragma once

#include <filesystem>

#include "sitenet/outputs/network_results.h"
#include "sitenet/outputs/p_value_maps.h"
#include "sitepool/pooled_statistics.h"

namespace sitenet::outputs {

// Writes `path` whole under a temporary name, then renames it. Links to the
// maps and the stations' plots are relative to the page's folder.
void write_report(const std::filesystem::path& path, const network_settings& settings, const network_results& network,
                  const sitepool::pooled_statistics& stats, const drawn_maps& maps);

}  // namespace sitenet::outputs
