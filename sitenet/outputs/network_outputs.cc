#include "network_outputs.h"

#include <filesystem>

#include "network_file.h"
#include "network_results.h"

namespace sitenet {

void write_network_outputs(const std::filesystem::path& out_dir, const run_settings& settings,
                           const std::vector<station_result>& succeeded, const std::vector<failed_station>& failed) {
  const network_results network = read_network_results(settings, succeeded, failed);
  write_network_file(out_dir / "network.nc", settings, network);
}

}  // namespace sitenet
