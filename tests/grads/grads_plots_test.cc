// The GrADS scripts render every plot in batch mode from the programs'
// outputs, through the descriptors that sitectl writes and the command files
// of sitechart.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/grads/grads_session.h"
#include "tests/grads/station_runs.h"
#include "tests/support/test_support.h"

namespace tests {

namespace {

// A single folder serves all the tests here. Each test pastes it into a quoted GrADS run command,
// followed by the script name and its arguments.
const std::string scripts = GRADS_SCRIPTS_DIR;

// A PNG file of a drawn plot: the PNG signature and more than an empty page.
void expect_png(const scratch_dir& dir, const std::string& name) {
  // The name goes into the trace because the callers loop over many pictures. The fatal size check
  // below leaves only this helper, so the caller still goes on to check the next picture.
  SCOPED_TRACE(name);
  const std::string bytes = dir.read(name);
  ASSERT_GT(bytes.size(), 8u) << "no PNG file";
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_GT(bytes.size(), 20000u) << "an almost empty picture";
}

// The fragment "rror" finds both "Error" and "error". The whole output is searched, including the
// titles that the scripts print back, so a title or path used in these tests must not hold one of
// the fragments.
void expect_no_grads_error(const std::string& output) {
  for (const char* word : {"rror", "cannot", "usage"}) {
    EXPECT_EQ(output.find(word), std::string::npos) << "GrADS reported a problem:\n" << output;
  }
}

TEST(GradsPlots, station_plots_draw_the_time_series_and_rank_histograms_of_each_slot) {
  if (!grads_installed()) GTEST_SKIP() << grads_missing;
  for (const bool histograms : {true, false}) {
    SCOPED_TRACE(histograms ? "with rank histograms" : "without rank histograms");
    scratch_dir dir;
    write_station_inputs(dir, station_a, 4);
    // sitebins has to run before sitechart: it writes the station's _rh.txt file, which the
    // parameters of sitechart name as the rank histogram file.
    run_or_fail(SITEBINS_PATH, dir, sitebins_param(station_a, 0, 18, 6, false, "rh.grd"));
    // The parameters of sitechart put its data files into chart/ and its command files into
    // chart/commands/, so both folders are made before it runs.
    std::filesystem::create_directories(dir.path() / "chart" / "commands");
    // No plots/ folder: the script makes it.
    const std::string param = sitechart_param(station_a, false, 2001, 2003, histograms);
    run_or_fail(SITECHART_PATH, dir, param);
    write_descriptors(dir, "sitechart", param);

    // The script takes its arguments by position, so "-" fills the place of the histogram
    // descriptor when there is none. The words after the picture prefix form the title, "Station
    // 12345".
    const std::string output = run_grads(dir, "'run " + scripts + "/station_plots.gs chart/series.grd.ctl " +
                                                  (histograms ? "chart/histograms.grd.ctl" : "-") +
                                                  " chart/commands/ plots/a_ Station 12345'\n");
    expect_no_grads_error(output);
    for (const char* slot : {"00", "06", "12", "18"})
      expect_png(dir, "plots/a_time_series_" + std::string(slot) + ".png");
    // Rank histograms have one picture more than the time series: the four hours and the pooled
    // one make five, against four. Without histograms none of the five may exist.
    for (const char* slot : {"00", "06", "12", "18", "pooled"}) {
      const std::string name = "plots/a_rank_histogram_" + std::string(slot) + ".png";
      if (histograms) {
        expect_png(dir, name);
      } else {
        EXPECT_FALSE(dir.exists(name)) << name;
      }
    }
    EXPECT_NE(output.find("station_plots.gs: wrote plots/a_time_series_06.png: Station 12345, 06 UTC\n"),
              std::string::npos)
        << output;
    if (histograms) {
      // The labels come from the command files, with the y position the script gives.
      EXPECT_NE(output.find("draw string 1.3 7.6 MSD="), std::string::npos) << output;
    }
  }
}

// The script has to report the failure in its own output, because run_grads still expects GrADS to
// end with status 0.
TEST(GradsPlots, a_folder_that_cannot_hold_the_pictures_is_named) {
  if (!grads_installed()) GTEST_SKIP() << grads_missing;
  scratch_dir dir;
  write_joined_file(dir);
  const std::string param = sitepool_param(0, 24, 6, 10, "pool.grd");
  run_or_fail(SITEPOOL_PATH, dir, param);
  write_descriptors(dir, "sitepool", param);
  // A plain file named taken makes every path below taken/ impossible to create. Missing write
  // permission would not do, since it does not stop root.
  dir.write("taken", "a file where the folder of the pictures should be\n");
  const std::string output =
      run_grads(dir, "'run " + scripts + "/pool_plots.gs pool.grd.ctl summary.txt taken/pool_ Test network'\n");
  EXPECT_NE(output.find("pool_plots.gs: cannot write taken/pool_pooled_rank_histogram.png"), std::string::npos)
      << output;
  // The script must not claim success for either picture after the failure.
  EXPECT_EQ(output.find("wrote"), std::string::npos) << output;
}

TEST(GradsPlots, pool_plots_draw_the_pooled_rank_histogram_and_the_p_value_histogram) {
  if (!grads_installed()) GTEST_SKIP() << grads_missing;
  scratch_dir dir;
  write_joined_file(dir);

  // The hours 0 to 24 in steps of 6 give 0, 6, 12, 18 and 24, where 24 stands for the pooled lines
  // that both pictures need.
  const std::string param = sitepool_param(0, 24, 6, 10, "pool.grd");
  run_or_fail(SITEPOOL_PATH, dir, param);
  write_descriptors(dir, "sitepool", param);
  const std::string output =
      run_grads(dir, "'run " + scripts + "/pool_plots.gs pool.grd.ctl summary.txt plots/pool_ Test network'\n");
  expect_no_grads_error(output);
  expect_png(dir, "plots/pool_pooled_rank_histogram.png");
  expect_png(dir, "plots/pool_p_value_histogram.png");
  EXPECT_NE(output.find("pool_plots.gs: wrote plots/pool_p_value_histogram.png: Test network: p-values of 3 stations"),
            std::string::npos)
      << output;

  // From 1000 stations on the summary holds the whole count, and the titles show it.
  const std::string three_stations = dir.read("joined.txt");
  std::string many;
  // The joined file holds three stations, so 334 copies give 3 * 334 = 1002, just past the 1000
  // that this part is about.
  for (int copy = 0; copy < 334; ++copy) many += three_stations;
  dir.write("joined.txt", many);
  // This run replaces pool.grd and summary.txt. The descriptor from before still fits, because the
  // parameters and with them the layout are unchanged; only the number of stations differs.
  run_or_fail(SITEPOOL_PATH, dir, param);
  EXPECT_EQ(lines(dir.read("summary.txt")).at(0), "Number of stations: 1002");
  const std::string many_output =
      run_grads(dir, "'run " + scripts + "/pool_plots.gs pool.grd.ctl summary.txt plots/many_ Large network'\n");
  EXPECT_NE(many_output.find("pool_plots.gs: wrote plots/many_pooled_rank_histogram.png: Large network: mean rank "
                             "histogram of 1002 stations"),
            std::string::npos)
      << many_output;

  // Without the pooled lines in the hour set there is nothing to plot, and the script says why.
  const std::string hours_only = sitepool_param(0, 18, 6, 10, "hours.grd");
  // Ending at hour 18 leaves out 24, and the new file name hours.grd keeps this case apart from
  // the pool.grd of the runs above.
  run_or_fail(SITEPOOL_PATH, dir, hours_only);
  write_descriptors(dir, "sitepool", hours_only);
  const std::string refused =
      run_grads(dir, "'run " + scripts + "/pool_plots.gs hours.grd.ctl summary.txt plots/hours_ Test'\n");
  EXPECT_NE(refused.find("holds no hour 24"), std::string::npos) << refused;
  EXPECT_FALSE(dir.exists("plots/hours_pooled_rank_histogram.png"));
}

}  // namespace

}  // namespace tests
