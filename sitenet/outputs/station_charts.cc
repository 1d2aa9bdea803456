// The plots of one station: sitechart over the run's date window, the GrADS
// descriptors of its data files, and GrADS drawing them with
// grads/station_plots.gs.
#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/joined.h"
#include "common/run_error.h"
#include "common/text_fields.h"
#include "common/whole_file.h"
#include "sitectl/grads_descriptors.h"
#include "sitebins/parameters.h"
#include "sitechart/parameters.h"
#include "common/child_process.h"
#include "sitenet/outputs/network_outputs.h"
#include "sitenet/outputs/network_results.h"
#include "sitenet/outputs/station_plot_names.h"
#include "sitenet/run_directory.h"

namespace sitenet::outputs {
namespace {

// PNGs are drawn under this prefix and renamed when GrADS is done, so that
// no half-drawn plot carries a final name.
constexpr std::string_view partial_prefix = ".partial_";

sitebins::parameters station_parameters(const std::filesystem::path& path) {
  try {
    // Read whole first: a FIFO is refused, not waited on.
    std::istringstream in(common::read_needed_file(path));
    return sitebins::read_parameters(in);
  } catch (const std::exception& failure) {
    throw common::run_error("'" + path.string() + "': " + failure.what());
  }
}

// An input named in station.param, where relative names start from the
// station's folder (sitebins runs there), as seen from the charts folder.
std::string input_from_charts(const common::param_text& name, const std::filesystem::path& station_dir) {
  std::filesystem::path file(std::string(name.trimmed()));
  if (file.is_relative()) file = station_dir / file;
  return std::filesystem::absolute(file)
      .lexically_proximate(std::filesystem::absolute(station_dir / charts_name))
      .string();
}

// Stores a file name into the chart group; a name too long for it would be
// cut to the name of another file.
void set_chart_file(common::param_text& field, const std::string& name) {
  if (name.size() > common::text_length) {
    throw common::run_error("the path '" + name + "' is longer than " + std::to_string(common::text_length) +
                             " characters, the limit of a file name of sitechart");
  }
  common::assign_text(field, name);
}

sitechart::parameters chart_parameters(const station_result& station, const sitebins::parameters& p,
                                       const network_settings& settings) {
  sitechart::parameters chart;
  set_chart_file(chart.sim_file, input_from_charts(p.infile, station.dir));
  set_chart_file(chart.quantile_file, input_from_charts(p.quantile_file, station.dir));
  set_chart_file(chart.rank_histogram_file, "../" + std::string(rank_histograms_name));
  chart.include_rank_histograms = true;
  chart.year1 = settings.year1;
  chart.month1 = settings.month1;
  chart.year2 = settings.year2;
  chart.month2 = settings.month2;
  set_chart_file(chart.out_dir, "commands/");
  chart.l_code_in_char = station.code_in_char;
  chart.l_round_6h = p.l_round_hour;
  set_chart_file(chart.grads_data_time_series, "series.grd");
  set_chart_file(chart.grads_data_rank_histogram, "histograms.grd");
  set_chart_file(chart.txt_data_time_series, "series_table.txt");
  set_chart_file(chart.txt_data_quantiles, "quantile_table.txt");
  set_chart_file(chart.txt_data_rank_histogram, "histogram_table.txt");
  return chart;
}

// The slots that sitechart draws: 00, 06, 12, 18 UTC and the pooled line.
constexpr std::array<std::int32_t, 5> chart_hours{0, 6, 12, 18, common::pooled_hour};

std::string chart_hour_name(std::int32_t hour) {
  return hour == common::pooled_hour ? std::string(pooled_plot_slot) : hour_name(hour);
}

// The slots with values, by the counts of the station's rank histogram file:
// a slot of the hour set without values would only be an empty panel. The
// pooled line also holds no histogram when an hour of the set has no values.
std::vector<std::int32_t> hours_with_values(const station_result& station, const network_settings& settings) {
  const network_results network = read_network_results(settings, {station}, {});
  if (network.stations.empty()) throw common::run_error(network.failed.back().failure.message);
  const station_row& row = network.stations.front();
  std::vector<std::int32_t> hours;
  for (const std::int32_t hour : chart_hours) {
    const auto at = std::find(network.hours.begin(), network.hours.end(), hour);
    if (at == network.hours.end()) continue;
    const hour_result& line = row.hours[static_cast<std::size_t>(at - network.hours.begin())];
    if (hour == common::pooled_hour ? has_histogram(line, settings.miss) : line.count > 0) hours.push_back(hour);
  }
  if (hours.empty()) {
    throw common::run_error("station " + station.code +
                             " has no values at 00, 06, 12 or 18 UTC in its rank histogram file: no plots to draw");
  }
  return hours;
}

// The argument of station_plots.gs that names the slots to draw: "hours=00,12,24".
std::string hours_argument(const std::vector<std::int32_t>& hours) {
  return "hours=" + common::joined(hours, ",", hour_name);
}

// Plots of slots now without values, left by an earlier drawing, would be
// linked from the report as if they were current.
void remove_plots_not_drawn(const std::filesystem::path& charts, const std::vector<std::int32_t>& hours) {
  for (const std::int32_t hour : chart_hours) {
    if (std::find(hours.begin(), hours.end(), hour) != hours.end()) continue;
    std::filesystem::remove(charts / rank_histogram_plot_name(chart_hour_name(hour)));
    if (hour != common::pooled_hour) std::filesystem::remove(charts / time_series_plot_name(hour_name(hour)));
  }
}

}  // namespace

void draw_station_charts(const station_result& station, const network_settings& settings,
                         const std::filesystem::path& sitechart_program) {
  const sitebins::parameters p = station_parameters(station.dir / station_param_name);
  const std::vector<std::int32_t> hours = hours_with_values(station, settings);
  const std::filesystem::path charts = station.dir / charts_name;
  std::filesystem::create_directories(charts / "commands");
  const sitechart::parameters chart_group = chart_parameters(station, p, settings);
  const std::string param = sitechart::write_parameters(chart_group);
  common::write_whole_file(charts / "chart.param", param);

  const common::captured_run chart =
      common::run_captured({std::filesystem::absolute(sitechart_program), {}, param, charts},
                           common::error_output::with_output);
  if (chart.exit_status != 0) {
    throw common::run_error("sitechart failed for station " + station.code + " (exit status " +
                             std::to_string(chart.exit_status) + "): " + chart.out);
  }
  for (const grads::grads_descriptor& d : grads::sitechart_descriptors(chart_group)) {
    common::write_whole_file(charts / d.path, d.text);
  }

  if (!common::on_path("grads")) {
    throw common::run_error("GrADS (grads) is not on the PATH: the plots of station " + station.code +
                             " cannot be drawn");
  }
  const std::filesystem::path script = std::filesystem::absolute(settings.grads_scripts / "station_plots.gs");
  if (!std::filesystem::exists(script)) throw common::run_error("GrADS script '" + script.string() + "' not found");
  const std::string command = "run " + script.string() + " series.grd.ctl histograms.grd.ctl commands/ " +
                              std::string(partial_prefix) + " " + hours_argument(hours) + " Station " + station.code;
  const common::captured_run grads =
      common::run_captured({"grads", {"-blc", command}, "", charts}, common::error_output::with_output);
  std::vector<std::filesystem::path> drawn;
  for (const auto& entry : std::filesystem::directory_iterator(charts)) {
    if (entry.path().filename().string().starts_with(partial_prefix)) drawn.push_back(entry.path());
  }
  if (grads.exit_status != 0 || grads.out.find("rror") != std::string::npos || drawn.empty()) {
    std::error_code ignored;
    for (const auto& png : drawn) std::filesystem::remove(png, ignored);
    throw common::run_error("GrADS could not draw the plots of station " + station.code + " in '" + charts.string() +
                             "':\n" + grads.out);
  }
  remove_plots_not_drawn(charts, hours);
  for (const auto& png : drawn) {
    common::move_into_place(png, charts / png.filename().string().substr(partial_prefix.size()));
  }
}

}  // namespace sitenet::outputs
