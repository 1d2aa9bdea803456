// Maps of the stations' p-value classes, one per hour of the set and one for
// the pooled line, drawn by GrADS in batch mode with grads/p_value_map.gs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sitenet/outputs/network_results.h"

namespace sitenet::outputs {

// The part of the globe a map shows: the stations with a margin, its long
// side at most max_side_ratio times its short one.
struct map_extent {
  double lon1, lon2, lat1, lat2;
};
inline constexpr double max_side_ratio = 3.0;
map_extent network_extent(const std::vector<station_row>& stations);

struct drawn_maps {
  std::vector<std::filesystem::path> files;  // by network_results::hours; empty when not drawn
  std::string not_drawn;                     // why there are none (no GrADS on the PATH)
};

// Draws out_dir/maps/p_value_<hour>.png for every hour; each PNG is written
// under a temporary name and renamed. Throws std::runtime_error naming the map
// when GrADS reports an error or writes no file.
drawn_maps draw_p_value_maps(const std::filesystem::path& out_dir, const run_settings& settings,
                             const network_results& network);

}  // namespace sitenet::outputs
