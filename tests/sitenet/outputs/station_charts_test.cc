// The plots of one station on request: sitechart over the run's date window,
// drawn by GrADS, and linked from the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/grads/grads_session.h"
#include "tests/sitenet/outputs/network_run.h"

namespace tests {

namespace {

// Draws the charts of two stations of one run and writes the report last, so that its links can be
// compared with the plots the two drawings left. A text code and an integer code are both covered.
TEST(StationCharts, SitechartAndGradsDrawThePlotsOfTheHoursWithValuesAndTheReportLinksThem) {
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
  // A finished drawing leaves nothing behind whose name starts with .partial; the path of an
  // offender is printed on failure.
  for (const auto& entry : std::filesystem::directory_iterator(charts)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".partial")) << entry.path();
  }

  // 23456 has no values at 12 UTC (count 0): no empty panels for that hour,
  // nor for its pooled line, which holds no histogram then; plots of them
  // left by an earlier drawing go.
  const sitenet::outputs::station_result& without_12 = run.succeeded().at(1);
  ASSERT_EQ(without_12.code, "23456");
  const std::filesystem::path charts_23456 = without_12.dir / "charts";
  // The folder may not exist before a station's first drawing, so it is made here to hold the
  // three planted files.
  std::filesystem::create_directories(charts_23456);
  write_file(charts_23456 / "time_series_12.png", "an earlier plot");
  write_file(charts_23456 / "rank_histogram_12.png", "an earlier plot");
  write_file(charts_23456 / "rank_histogram_pooled.png", "an earlier plot");
  ASSERT_NO_THROW(sitenet::outputs::draw_station_charts(without_12, run.settings(), SITECHART_PATH));
  std::vector<std::string> pngs;
  for (const auto& entry : std::filesystem::directory_iterator(charts_23456)) {
    if (entry.path().extension() == ".png") pngs.push_back(entry.path().filename().string());
  }
  // directory_iterator gives names in no set order, so they are sorted before the comparison. The
  // whole list is compared: a leftover plot fails it as much as a missing one. Three hours with
  // two kinds of plot make the six names, and no pooled one.
  std::sort(pngs.begin(), pngs.end());
  EXPECT_EQ(pngs, (std::vector<std::string>{"rank_histogram_00.png", "rank_histogram_06.png", "rank_histogram_18.png",
                                            "time_series_00.png", "time_series_06.png", "time_series_18.png"}));

  // The report goes to a folder of its own, so its links have to lead from there back into the
  // station folders of the run.
  scratch_dir out;
  sitenet::outputs::write_network_outputs(out.path(), run.settings(), run.succeeded(), run.failed());
  const std::string page = out.read("report.html");
  const std::string link = std::filesystem::relative(charts / "rank_histogram_pooled.png", out.path()).generic_string();
  EXPECT_NE(page.find("<a href=\"" + link + "\">histogram pooled</a>"), std::string::npos) << link;
  const std::string folder_23456 = std::filesystem::relative(charts_23456, out.path()).generic_string();
  EXPECT_NE(page.find(folder_23456 + "/time_series_06.png\">series 06</a>"), std::string::npos) << folder_23456;
  // The bare path is searched for, without link text, so that a mention in any form fails the
  // test.
  EXPECT_EQ(page.find(folder_23456 + "/time_series_12.png"), std::string::npos);
  EXPECT_EQ(page.find(folder_23456 + "/rank_histogram_12.png"), std::string::npos);
  EXPECT_EQ(page.find(folder_23456 + "/rank_histogram_pooled.png"), std::string::npos);
}

// The emptied file goes into a copy, so that the station folder of the shared run stays as it was.
// There is no skip for a missing GrADS: the refusal has to come before GrADS is needed.
TEST(StationCharts, AStationWithoutValuesAtAnySlotStopsWithItsCode) {
  // Station 12345 with every count of its rank histogram file set to 0.
  const sitenet::outputs::station_result& original = shared_network_run().succeeded().at(0);
  ASSERT_EQ(original.code, "12345");
  scratch_dir dir;
  std::filesystem::copy(original.dir, dir.path(), std::filesystem::copy_options::recursive);
  std::istringstream lines(read_file(dir.path() / "rank_histograms.txt"));
  std::string emptied, line;
  // The first line is kept word for word; the loop below changes the lines after it.
  std::getline(lines, line);
  emptied += line + "\n";
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    // Words are counted from 1 and rejoined with one blank between them, the fifth replaced by 0:
    // "a b c d 7 e" becomes "a b c d 0 e".
    for (int k = 1; words >> word; ++k) emptied += (k == 1 ? "" : " ") + (k == 5 ? std::string("0") : word);
    emptied += "\n";
  }
  write_file(dir.path() / "rank_histograms.txt", emptied);
  const sitenet::outputs::station_result station{"12345", false, dir.path(), ""};
  try {
    sitenet::outputs::draw_station_charts(station, shared_network_run().settings(), SITECHART_PATH);
    // FAIL records the failure and returns from the test; it does not throw, so the catch below
    // cannot take it for the expected error.
    FAIL() << "no error";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(std::string(failure.what()).find("station 12345 has no values at 00, 06, 12 or 18 UTC"),
              std::string::npos)
        << failure.what();
  }
  // The refusal comes before a chart.param is left in the charts folder.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "charts" / "chart.param"));
}

TEST(StationCharts, AStationWithoutParamGroupStopsWithItsName) {
  scratch_dir dir;
  // The station's folder is empty, so the first file missed is station.param, and the message has
  // to give its full path.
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
