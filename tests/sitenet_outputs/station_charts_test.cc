// The plots of one station on request: sitechart over the run's date window,
// drawn by GrADS, and linked from the report.
#include <gtest/gtest.h>

#include "tests/grads/grads_session.h"
#include "tests/sitenet_outputs/network_run.h"

namespace tests {

namespace {

TEST(StationCharts, SitechartAndGradsDrawThePlotsAndTheReportLinksThem) {
  SKIP_WITHOUT_CLIENT(grads_installed(), grads_missing);
  // A run of its own: the charts change the station folders.
  const network_run run;
  const sitenet::outputs::station_result& station = run.succeeded().at(2);  // ABC, a text code
  ASSERT_EQ(station.code, "ABC");
  ASSERT_NO_THROW(sitenet::outputs::draw_station_charts(station, run.settings(), SITECHART_PATH));

  const std::filesystem::path charts = station.dir / "charts";
  for (const char* name : {"time_series_00.png", "time_series_18.png", "rank_histogram_06.png",
                           "rank_histogram_pooled.png", "series.grd.ctl", "histograms.grd.ctl", "series_table.txt"}) {
    EXPECT_TRUE(std::filesystem::exists(charts / name)) << name;
  }
  // The date window of the run: three years of values at each slot.
  const std::string series_descriptor = read_file(charts / "series.grd.ctl");
  EXPECT_NE(series_descriptor.find("values 2001 to 2003"), std::string::npos) << series_descriptor;
  for (const auto& entry : std::filesystem::directory_iterator(charts)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".partial")) << entry.path();
  }

  scratch_dir out;
  sitenet::outputs::write_network_outputs(out.path(), run.settings(), run.succeeded(), run.failed());
  const std::string page = out.read("report.html");
  const std::string link = std::filesystem::relative(charts / "rank_histogram_pooled.png", out.path()).generic_string();
  EXPECT_NE(page.find("<a href=\"" + link + "\">histogram pooled</a>"), std::string::npos) << link;
}

TEST(StationCharts, AStationWithoutParamGroupStopsWithItsName) {
  scratch_dir dir;
  const sitenet::outputs::station_result station{"99999", false, dir.path(), ""};
  try {
    sitenet::outputs::draw_station_charts(station, shared_network_run().settings(), SITECHART_PATH);
    FAIL() << "no error";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(std::string(failure.what()).find((dir.path() / "station.param").string()), std::string::npos)
        << failure.what();
  }
}

}  // namespace

}  // namespace tests
