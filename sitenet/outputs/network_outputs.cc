/*
 * Reads all station results into one network_results first, then writes the NetCDF file, the maps
 * and the report from it, so the three outputs agree on which stations succeeded.
 */
#include "sitenet/outputs/network_outputs.h"

#include <filesystem>

#include "sitenet/outputs/network_file.h"
#include "sitenet/outputs/network_results.h"
#include "sitenet/outputs/network_statistics.h"
#include "sitenet/outputs/p_value_maps.h"
#include "sitenet/outputs/report_page.h"
#include "sitenet/run_directory.h"

namespace sitenet::outputs {

void write_network_outputs(const std::filesystem::path& out_dir, const network_settings& settings,
                           const std::vector<station_result>& succeeded, const std::vector<failed_station>& failed) {
  const network_results network = read_network_results(settings, succeeded, failed);
  const auto stats = network_statistics(network, settings.nbins_p, settings.miss);
  write_network_file(out_dir / network_file_name, settings, network);
  // Drawn before the report because write_report takes the returned maps; an exception here leaves
  // network.nc already written.
  const drawn_maps maps = draw_p_value_maps(out_dir, settings, network);
  write_report(out_dir / report_name, settings, network, *stats, maps);
}

}  // namespace sitenet::outputs
