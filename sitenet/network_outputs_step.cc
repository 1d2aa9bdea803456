/*
 * Turns the plan and the station reports into the network's outputs. The reports are split into
 * done and failed stations, charts are drawn for those done stations that the options select, and
 * the network outputs are then written from both lists. One settings value, built once from the
 * plan, serves both steps. An exception from a station's charts or from the network outputs
 * becomes a line of the returned list, so the remaining work goes on.
 */
#include "sitenet/network_outputs_step.h"

#include <algorithm>

#include "sitenet/outputs/network_outputs.h"
#include "sitenet/programs.h"
#include "sitenet/run_directory.h"

namespace sitenet {
namespace {

// The project's GrADS scripts: installed under share/, or in the source tree
// of a build.
std::filesystem::path grads_scripts() {
  // The two parent_path calls drop the executable's name and its folder: /opt/x/bin/sitenet gives
  // /opt/x/share/<project>/grads.
  const std::filesystem::path installed =
      own_executable().parent_path().parent_path() / "share" / PROJECT_NAME_TEXT / "grads";
  // Testing for one script, not for the folder, makes a share folder without the scripts fall back
  // to the source tree.
  if (std::filesystem::exists(installed / "station_plots.gs")) return installed;
  return GRADS_SOURCE_DIR;
}

outputs::network_settings settings_of(const run_plan& plan) {
  const sitebins::parameters& t = plan.station_keys;
  outputs::network_settings s{};
  for (const std::int32_t hour : station_hours(t)) s.hours.push_back(hour);
  s.year1 = t.year1;
  s.month1 = t.month1;
  s.year2 = t.year2;
  s.month2 = t.month2;
  s.null_model = siteboot::null_name(plan.options.null);
  s.year_correlation = plan.options.year_correlation;
  s.year_correlation_priors = plan.options.rho_priors;
  s.samples = plan.options.samples;
  s.seed = plan.options.seed;
  s.nbins_p = plan.options.nbins_p;
  s.fdr = plan.options.fdr_by ? common::fdr_method::benjamini_yekutieli : common::fdr_method::benjamini_hochberg;
  s.miss = t.miss;
  s.command_line = plan.options.command_line;
  s.grads_scripts = grads_scripts();
  return s;
}

bool charts_wanted(const run_plan& plan, const std::string& code) {
  const std::vector<std::string>& charts = plan.options.charts;
  // "all" selects every station only when it stands alone; beside other entries it is compared
  // like any station code.
  return (charts.size() == 1 && charts[0] == "all") || std::find(charts.begin(), charts.end(), code) != charts.end();
}

}  // namespace

std::vector<std::string> make_network_outputs(const run_plan& plan, const std::vector<station_report>& stations) {
  const outputs::network_settings settings = settings_of(plan);
  std::vector<outputs::station_result> succeeded;
  std::vector<outputs::failed_station> failed;
  for (const station_report& r : stations) {
    const station_entry& s = *r.station;
    if (r.status.state == station_state::done) {
      succeeded.push_back({s.code, s.code_in_char, station_dir(plan.out, s.code), s.name});
    } else {
      failed.push_back({s.code, r.status.failure});
    }
  }
  std::vector<std::string> problems;
  // The charts first: the report links the plots it finds in each station's
  // charts folder.
  if (!plan.options.charts.empty()) {
    // Looked up only when charts are asked for, and outside the try blocks: an exception here
    // reaches the caller.
    const std::filesystem::path sitechart = find_program("sitechart");
    for (const outputs::station_result& station : succeeded) {
      if (!charts_wanted(plan, station.code)) continue;
      try {
        outputs::draw_station_charts(station, settings, sitechart);
      } catch (const std::exception& problem) {
        problems.push_back("charts of station " + station.code + ": " + problem.what());
      }
    }
  }
  try {
    outputs::write_network_outputs(plan.out, settings, succeeded, failed);
  } catch (const std::exception& problem) {
    problems.push_back(std::string("network outputs: ") + problem.what());
  }
  return problems;
}

}  // namespace sitenet
