// The plots of one station: sitechart over the run's date window, the GrADS
// descriptors of its data files, and GrADS drawing them with
// grads/station_plots.gs.
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "common/whole_file.h"
#include "grads/grads_descriptors.h"
#include "sitebins/parameters.h"
#include "sitenet/child_process.h"
#include "sitenet/outputs/network_outputs.h"

namespace sitenet {
namespace {

// PNGs are drawn under this prefix and renamed when GrADS is done, so that
// no half-drawn plot carries a final name.
constexpr std::string_view partial_prefix = ".partial_";

std::string logical(bool value) { return value ? ".true." : ".false."; }

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

sitebins::parameters station_parameters(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open the station's param group '" + path.string() + "'");
  try {
    return sitebins::read_parameters(in);
  } catch (const std::exception& failure) {
    throw std::runtime_error("'" + path.string() + "': " + failure.what());
  }
}

// An input named in station.param, where relative names start from the
// station's folder (sitebins runs there), as seen from the charts folder.
std::string input_from_charts(const common::param_text& name, const std::filesystem::path& station_dir) {
  std::filesystem::path file(std::string(name.trimmed()));
  if (file.is_relative()) file = station_dir / file;
  return std::filesystem::absolute(file)
      .lexically_proximate(std::filesystem::absolute(station_dir / "charts"))
      .string();
}

std::string chart_param(const station_result& station, const sitebins::parameters& p, const run_settings& settings) {
  return "&param\n  sim_file = " + quoted(input_from_charts(p.infile, station.dir)) +
         "\n  quantile_file = " + quoted(input_from_charts(p.quantile_file, station.dir)) +
         "\n  rank_histogram_file = '../rank_histograms.txt', include_rank_histograms = .true.\n" +
         "  year1 = " + std::to_string(settings.year1) + ", month1 = " + std::to_string(settings.month1) +
         ", year2 = " + std::to_string(settings.year2) + ", month2 = " + std::to_string(settings.month2) + "\n" +
         "  out_dir = 'commands/', l_code_in_char = " + logical(station.code_in_char) +
         ", l_round_6h = " + logical(p.l_round_hour) + "\n" +
         "  grads_data_time_series = 'series.grd', grads_data_rank_histogram = 'histograms.grd'\n"
         "  txt_data_time_series = 'series_table.txt', txt_data_quantiles = 'quantile_table.txt'\n"
         "  txt_data_rank_histogram = 'histogram_table.txt'\n/\n";
}

}  // namespace

void draw_station_charts(const station_result& station, const run_settings& settings,
                         const std::filesystem::path& sitechart_program) {
  const sitebins::parameters p = station_parameters(station.dir / "station.param");
  const std::filesystem::path charts = station.dir / "charts";
  std::filesystem::create_directories(charts / "commands");
  const std::string param = chart_param(station, p, settings);
  common::write_whole_file(charts / "chart.param", param);

  const captured_run chart =
      run_captured({std::filesystem::absolute(sitechart_program), {}, param, charts}, error_output::with_output);
  if (chart.exit_status != 0) {
    throw std::runtime_error("sitechart failed for station " + station.code + " (exit status " +
                             std::to_string(chart.exit_status) + "): " + chart.out);
  }
  std::istringstream group(param);
  for (const grads::grads_descriptor& d : grads::make_descriptors("sitechart", group)) {
    common::write_whole_file(charts / d.path, d.text);
  }

  if (!on_path("grads")) {
    throw std::runtime_error("GrADS (grads) is not on the PATH: the plots of station " + station.code +
                             " cannot be drawn");
  }
  const std::filesystem::path script = std::filesystem::absolute(settings.grads_scripts / "station_plots.gs");
  if (!std::filesystem::exists(script)) throw std::runtime_error("GrADS script '" + script.string() + "' not found");
  const std::string command = "run " + script.string() + " series.grd.ctl histograms.grd.ctl commands/ " +
                              std::string(partial_prefix) + " Station " + station.code;
  const captured_run grads = run_captured({"grads", {"-blc", command}, "", charts}, error_output::with_output);
  std::vector<std::filesystem::path> drawn;
  for (const auto& entry : std::filesystem::directory_iterator(charts)) {
    if (entry.path().filename().string().starts_with(partial_prefix)) drawn.push_back(entry.path());
  }
  if (grads.exit_status != 0 || grads.out.find("rror") != std::string::npos || drawn.empty()) {
    std::error_code ignored;
    for (const auto& png : drawn) std::filesystem::remove(png, ignored);
    throw std::runtime_error("GrADS could not draw the plots of station " + station.code + " in '" + charts.string() +
                             "':\n" + grads.out);
  }
  for (const auto& png : drawn) {
    common::move_into_place(png, charts / png.filename().string().substr(partial_prefix.size()));
  }
}

}  // namespace sitenet
