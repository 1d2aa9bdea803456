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

// Where a station's marker and code go, in inches on the page from the
// station's own place. Stations at the same place on the map share a small
// ring around it, on its right and left side evenly spaced in height, each
// code beside its marker, away from the ring, so that neither markers nor
// codes cover each other.
struct marker_place {
  double dx = 0.0, dy = 0.0;                   // the marker
  double label_dx = 0.13, label_dy = 0.08;     // the start (or end) of the code
  char justification = 'l';                    // 'l': the code starts there, 'r': it ends there
};
inline constexpr double map_width_inches = 9.4;   // the map's area on the page,
inline constexpr double map_height_inches = 5.9;  // as p_value_map.gs sets it
inline constexpr double same_place_inches = 0.05;
inline constexpr double marker_spacing_inches = 0.2;
// By the stations' order; stations without a usable position keep no offset.
std::vector<marker_place> place_markers(const std::vector<station_row>& stations, const map_extent& extent);

struct drawn_maps {
  std::vector<std::filesystem::path> files;  // by network_results::hours; empty when not drawn
  std::string not_drawn;                     // why there are none (no GrADS on the PATH)
};

// Draws out_dir/maps/p_value_<hour>.png for every hour; each PNG is written
// under a temporary name and renamed. Throws common::run_error naming the map
// when GrADS reports an error or writes no file.
drawn_maps draw_p_value_maps(const std::filesystem::path& out_dir, const network_settings& settings,
                             const network_results& network);

}  // namespace sitenet::outputs
