#include "sitenet/outputs/network_outputs.h"

#include <filesystem>

#include "sitenet/outputs/network_file.h"
#include "sitenet/outputs/network_results.h"
#include "sitenet/outputs/network_statistics.h"
#include "sitenet/outputs/p_value_maps.h"
#include "sitenet/outputs/report_page.h"

namespace sitenet {

void write_network_outputs(const std::filesystem::path& out_dir, const run_settings& settings,
                           const std::vector<station_result>& succeeded, const std::vector<failed_station>& failed) {
  const outputs::network_results network = outputs::read_network_results(settings, succeeded, failed);
  const auto stats = outputs::network_statistics(network, settings.nbins_p, settings.miss);
  outputs::write_network_file(out_dir / "network.nc", settings, network);
  const outputs::drawn_maps maps = outputs::draw_p_value_maps(out_dir, settings, network);
  outputs::write_report(out_dir / "report.html", settings, network, *stats, maps);
}

}  // namespace sitenet
