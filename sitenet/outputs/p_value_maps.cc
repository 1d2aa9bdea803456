#include "sitenet/outputs/p_value_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <system_error>

#include "common/run_error.h"
#include "common/whole_file.h"
#include "common/child_process.h"
#include "sitenet/run_directory.h"

namespace sitenet::outputs {
namespace {

// GrADS needs an open file to set up a map; a grid of 2 x 2 points serves,
// since the map's extent is set apart from it.
constexpr const char* frame_descriptor =
    "dset ^.frame.grd\nundef -9.99e8\nxdef 2 linear 0 1\nydef 2 linear 0 1\nzdef 1 levels 0\n"
    "tdef 1 linear 00z01jan2000 1dy\nvars 1\nframe 0 99 nothing\nendvars\n";

bool usable_position(const station_row& s) {
  return std::isfinite(s.lon) && std::isfinite(s.lat) && std::fabs(s.lon) <= 360.0f && std::fabs(s.lat) <= 90.0f;
}

// One side of the extent: at least `least` degrees wide, and a margin of a
// tenth of the width, at least `least_margin` degrees, on either side.
void widen(double& low, double& high, double least, double least_margin) {
  const double centre = (low + high) / 2;
  const double half = std::max(high - low, least) / 2;
  const double margin = least_margin > 0.0 ? std::max(0.1 * 2 * half, least_margin) : 0.0;
  low = centre - half - margin;
  high = centre + half + margin;
}

// Moves a latitude range that passes a pole back inside, keeping its height
// where the globe allows.
void keep_within_poles(double& lat1, double& lat2) {
  const double height = std::min(lat2 - lat1, 180.0);
  if (lat2 > 90.0) {
    lat2 = 90.0;
    lat1 = 90.0 - height;
  }
  if (lat1 < -90.0) {
    lat1 = -90.0;
    lat2 = -90.0 + height;
  }
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// Deletes the helper files of the maps when drawing ends, also by a failure.
struct scratch_files {
  std::vector<std::filesystem::path> paths;
  ~scratch_files() {
    std::error_code ignored;
    for (const auto& p : paths) std::filesystem::remove(p, ignored);
  }
};

std::string stations_text(const map_extent& extent, const network_results& network,
                          const std::vector<marker_place>& places, std::size_t hour_index, float miss) {
  std::string text = number_text(extent.lon1) + " " + number_text(extent.lon2) + " " + number_text(extent.lat1) + " " +
                     number_text(extent.lat2) + "\n";
  for (std::size_t i = 0; i < network.stations.size(); ++i) {
    const station_row& s = network.stations[i];
    if (!usable_position(s)) continue;
    const auto cls = static_cast<int>(classify_p_value(s.hours[hour_index], miss)) + 1;
    const marker_place& place = places[i];
    text += number_text(s.lon) + " " + number_text(s.lat) + " " + std::to_string(cls) + " " + s.code + " " +
            number_text(place.dx) + " " + number_text(place.dy) + " " + number_text(place.label_dx) + " " +
            number_text(place.label_dy) + " " + place.justification + "\n";
  }
  return text;
}

// A station's place on the page in inches, from the map's lower left corner:
// a map in longitude and latitude keeps a degree as long on both sides.
struct page_point {
  double x, y;
};
page_point on_page(const station_row& s, const map_extent& extent) {
  const double inches_per_degree =
      std::min(map_width_inches / (extent.lon2 - extent.lon1), map_height_inches / (extent.lat2 - extent.lat1));
  return {(s.lon - extent.lon1) * inches_per_degree, (s.lat - extent.lat1) * inches_per_degree};
}

// The offset of member k of n on a ring: members alternate between the right
// and the left side, each side spaced evenly in height over +-60 degrees, the
// ring just wide enough that neighbours on a side lie marker_spacing_inches
// apart in height, so that their codes, written level with them, stay apart;
// its radius at least that spacing, the distance of the top (and bottom)
// markers of the two sides.
page_point ring_offset(std::size_t k, std::size_t n) {
  const double reach = std::sin(std::numbers::pi / 3);
  const std::size_t on_side = k % 2 == 0 ? (n + 1) / 2 : n / 2;
  const std::size_t most_on_a_side = (n + 1) / 2;
  const double radius =
      std::max(marker_spacing_inches, marker_spacing_inches * static_cast<double>(most_on_a_side - 1) / (2 * reach));
  const std::size_t position = k / 2;
  const double y = on_side == 1 ? 0.0
                                : radius * reach *
                                      (1.0 - 2.0 * static_cast<double>(position) / static_cast<double>(on_side - 1));
  const double x = std::sqrt(radius * radius - y * y);
  return {k % 2 == 0 ? x : -x, y};
}

// GrADS goes on after most errors and ends with status 0; its messages tell.
std::string error_lines(const std::string& output) {
  std::string errors;
  std::size_t begin = 0;
  while (begin < output.size()) {
    std::size_t end = output.find('\n', begin);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(begin, end - begin);
    if (line.find("rror") != std::string::npos || line.find("cannot") != std::string::npos) errors += line + "\n";
    begin = end + 1;
  }
  return errors;
}

}  // namespace

map_extent network_extent(const std::vector<station_row>& stations) {
  map_extent e{1e9, -1e9, 1e9, -1e9};
  for (const station_row& s : stations) {
    if (!usable_position(s)) continue;
    e.lon1 = std::min(e.lon1, double{s.lon});
    e.lon2 = std::max(e.lon2, double{s.lon});
    e.lat1 = std::min(e.lat1, double{s.lat});
    e.lat2 = std::max(e.lat2, double{s.lat});
  }
  if (e.lon1 > e.lon2) return {-180.0, 180.0, -90.0, 90.0};
  widen(e.lon1, e.lon2, 4.0, 1.0);
  widen(e.lat1, e.lat2, 4.0, 1.0);
  if (e.lon2 - e.lon1 > 360.0) {
    const double centre = (e.lon1 + e.lon2) / 2;
    e.lon1 = centre - 180.0;
    e.lon2 = centre + 180.0;
  }
  e.lat1 = std::max(e.lat1, -90.0);
  e.lat2 = std::min(e.lat2, 90.0);
  // A network along a coast or a valley: the short side grows to a third of
  // the long one, so that the map does not become a thin strip.
  widen(e.lat1, e.lat2, (e.lon2 - e.lon1) / max_side_ratio, 0.0);
  widen(e.lon1, e.lon2, (e.lat2 - e.lat1) / max_side_ratio, 0.0);
  keep_within_poles(e.lat1, e.lat2);
  return e;
}

std::vector<marker_place> place_markers(const std::vector<station_row>& stations, const map_extent& extent) {
  std::vector<marker_place> places(stations.size());
  // Each station joins the first group whose first station lies within
  // same_place_inches on the page; measuring from that one, not from any
  // member, keeps a dense network from chaining into one group.
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < stations.size(); ++i) {
    if (!usable_position(stations[i])) continue;
    const page_point here = on_page(stations[i], extent);
    auto group = std::find_if(groups.begin(), groups.end(), [&](const std::vector<std::size_t>& g) {
      const page_point first = on_page(stations[g.front()], extent);
      return std::hypot(here.x - first.x, here.y - first.y) < same_place_inches;
    });
    if (group == groups.end()) {
      groups.push_back({i});
    } else {
      group->push_back(i);
    }
  }
  for (const std::vector<std::size_t>& group : groups) {
    if (group.size() < 2) continue;
    const page_point centre = on_page(stations[group.front()], extent);
    for (std::size_t k = 0; k < group.size(); ++k) {
      const page_point own = on_page(stations[group[k]], extent);
      const page_point ring = ring_offset(k, group.size());
      marker_place& place = places[group[k]];
      place.dx = centre.x + ring.x - own.x;
      place.dy = centre.y + ring.y - own.y;
      place.justification = ring.x > 0 ? 'l' : 'r';
      place.label_dx = place.dx + (ring.x > 0 ? 0.13 : -0.13);
      place.label_dy = place.dy;
    }
  }
  return places;
}

drawn_maps draw_p_value_maps(const std::filesystem::path& out_dir, const network_settings& settings,
                             const network_results& network) {
  drawn_maps maps;
  maps.files.resize(network.hours.size());
  if (!common::on_path("grads")) {
    maps.not_drawn = "GrADS (grads) is not on the PATH";
    return maps;
  }
  const std::filesystem::path script = std::filesystem::absolute(settings.grads_scripts / "p_value_map.gs");
  if (!std::filesystem::exists(script)) throw common::run_error("GrADS script '" + script.string() + "' not found");
  if (script.string().find(' ') != std::string::npos) {
    throw common::run_error("GrADS cannot run the script '" + script.string() + "': its path holds a blank");
  }
  const std::filesystem::path dir = out_dir / maps_name;
  std::filesystem::create_directories(dir);
  common::remove_stale_temporaries(dir);
  scratch_files scratch;
  scratch.paths = {dir / ".frame.ctl", dir / ".frame.grd"};
  common::write_whole_file(dir / ".frame.ctl", frame_descriptor);
  common::write_whole_file(dir / ".frame.grd", std::string(16, '\0'));

  const map_extent extent = network_extent(network.stations);
  const std::vector<marker_place> places = place_markers(network.stations, extent);
  for (std::size_t k = 0; k < network.hours.size(); ++k) {
    const std::int32_t hour = network.hours[k];
    const std::string name = "p_value_" + hour_name(hour) + ".png";
    const std::string stations = ".stations_" + hour_name(hour) + ".txt";
    common::pending_file map(dir / name);
    scratch.paths.push_back(dir / stations);
    common::write_whole_file(dir / stations, stations_text(extent, network, places, k, settings.miss));
    const std::string command = "run " + script.string() + " .frame.ctl " + stations + " " +
                                map.temporary().filename().string() + " p-values, " + hour_title(hour);
    const common::captured_run grads =
        common::run_captured({"grads", {"-blc", command}, "", dir}, common::error_output::with_output);
    const std::string errors = error_lines(grads.out);
    if (grads.exit_status != 0 || !errors.empty() || !std::filesystem::exists(map.temporary())) {
      throw common::run_error(
          "GrADS could not draw '" + (dir / name).string() + "'" +
          (errors.empty() ? std::string(": exit status ") + std::to_string(grads.exit_status) : ":\n" + errors));
    }
    map.commit();
    maps.files[k] = dir / name;
  }
  return maps;
}

}  // namespace sitenet::outputs
