#include "sitechart/command_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/station.h"
#include "sitechart/chart_tables.h"
#include "tests/support/test_support.h"

namespace sitechart {

namespace {

constexpr float miss = common::preset_miss;

TEST(ColourIndex, SpreadsTheYearsOverTheColourTable) {
  struct row {
    std::int64_t nyears;
    std::vector<std::int32_t> indices;  // of year indices 1, 2, ...
    std::vector<std::int32_t> colours;
  };
  const row rows[] = {
      {1, {7}, {3}},
      {2, {1, 13}, {9, 6}},
      {3, {1, 7, 13}, {9, 3, 6}},
      {4, {1, 5, 9, 13}, {9, 5, 7, 6}},
      {5, {1, 4, 7, 10, 13}, {9, 11, 3, 12, 6}},
      // year index 2 gives exactly 2.5: away from zero, index 3
      {9, {1, 3, 4, 6, 7, 9, 10, 12, 13}, {9, 4, 11, 13, 3, 7, 12, 2, 6}},
      {13, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {9, 14, 4, 11, 5, 13, 3, 10, 7, 12, 8, 2, 6}},
      {14, {1, 2, 3, 4, 5, 6, 7, 7, 8, 9, 10, 11, 12, 13}, {9, 14, 4, 11, 5, 13, 3, 3, 10, 7, 12, 8, 2, 6}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("nyears " + std::to_string(r.nyears));
    for (std::size_t y = 1; y <= r.indices.size(); ++y) {
      SCOPED_TRACE("year index " + std::to_string(y));
      EXPECT_EQ(colour_index(static_cast<std::int64_t>(y), r.nyears), r.indices[y - 1]);
      EXPECT_EQ(year_colour(static_cast<std::int64_t>(y), r.nyears), r.colours[y - 1]);
    }
  }
  EXPECT_EQ(colour_index(2, 25), 2);  // 1.5 goes up to 2
  EXPECT_EQ(colour_index(200, 200), 13);
}

class CommandFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    quantiles.quant.fill(miss);
    common::assign_text(params.out_dir, dir.path().string() + "/");
    set_years(1);
    params.miss = miss;
  }

  void set_years(std::int64_t nyears) {
    params.nyears = nyears;
    series = missing_time_series(nyears, miss);
  }
  float& value(std::int32_t k, std::int32_t d, std::int32_t s) { return series.f[series.index(k, d, s)]; }
  float& lowest(std::int32_t d, std::int32_t s) { return quantiles.quant[quantile_table::offset(d, s)]; }
  float& highest(std::int32_t d, std::int32_t s) {
    return quantiles.quant[quantile_table::offset(d, s) + plotted_quantiles.size() - 1];
  }
  float& frequency(std::int32_t j, std::int32_t s) { return histograms.hist[rank_histograms::offset(s) + j - 1]; }

  // Quantile 1 at `low` and 99 at `high` on every day of slot s.
  void set_quantiles(std::int32_t s, float low, float high) {
    for (std::int32_t d = 1; d <= days_per_year; ++d) {
      lowest(d, s) = low;
      highest(d, s) = high;
    }
  }

  // The command files as the run writes them, from the tables as they are now.
  void write() const {
    write_command_files(params, compute_plot_ranges(series, quantiles, histograms, miss), station, histograms);
  }

  tests::scratch_dir dir;
  parameters params;
  time_series series;
  quantile_table quantiles;
  rank_histograms histograms = missing_rank_histograms(miss);
  common::station_fields station = common::missing_station(miss);
};

TEST_F(CommandFiles, VerticalRangesWithTheirMargins) {
  set_years(2);
  // Slot 1: the values of both years widen the quantiles' range 0..10 to -2..12.
  set_quantiles(1, 0.0f, 10.0f);
  value(1, 5, 1) = 12.0f;
  value(2, 300, 1) = -2.0f;
  // Slot 2: a day without quantiles takes no part in the range.
  set_quantiles(2, 0.0f, 10.0f);
  lowest(200, 2) = miss;
  highest(200, 2) = miss;
  // Slot 3: values at miss and at -miss never count; one just inside does.
  set_quantiles(3, 1.0f, 3.0f);
  value(1, 1, 3) = miss;
  value(1, 2, 3) = 9990000.0f;
  value(2, 3, 3) = 0.5f;
  // Slot 4: the 99th quantile rises later in the year; the 1st falls.
  set_quantiles(4, 100.0f, 200.0f);
  highest(365, 4) = 300.0f;
  lowest(180, 4) = 50.0f;
  // Histograms: largest frequency 0.012 in slot 1, 0.5 in slot 5; slot 2
  // holds only zeros and slots 3 and 4 only miss.
  frequency(7, 1) = 0.012f;
  frequency(8, 1) = 0.011f;
  for (std::int32_t j = 1; j <= 100; ++j) frequency(j, 2) = 0.0f;
  frequency(100, 5) = 0.5f;

  write();
  EXPECT_EQ(dir.read("vrange_commands"),
            "set vrange     -2.700    12.700\n"
            "set vrange     -0.500    10.500\n"
            "set vrange      0.375     3.125\n"
            "set vrange     37.500   312.500\n"
            "set vrange 0   1.320\n"
            "set vrange 0   0.000\n"
            "set vrange 0   0.000\n"
            "set vrange 0   0.000\n"
            "set vrange 0  55.000\n");
}

TEST_F(CommandFiles, QuantileCellsAtMissTakeNoPartInTheRange) {
  set_years(1);
  // Slot 1: day 1 lacks its quantiles, so the range starts from the first day
  // that has them; a 99th quantile of magnitude miss on another day is left out too.
  set_quantiles(1, 0.0f, 10.0f);
  lowest(1, 1) = miss;
  highest(1, 1) = miss;
  highest(40, 1) = -miss;
  lowest(2, 1) = 2.0f;
  lowest(3, 1) = 1.0f;
  // Slot 2: no quantiles at all; the values alone give the range.
  value(1, 10, 2) = 3.0f;
  value(1, 20, 2) = 7.0f;
  // Slot 3: neither quantiles nor values: the bounds stay those of day 1,
  // miss itself, which does not fit the field.
  // Slot 4: the lower quantiles all missing, the upper present.
  set_quantiles(4, miss, 5.0f);
  value(1, 100, 4) = -5.0f;

  write();
  const std::string ranges = dir.read("vrange_commands");
  EXPECT_EQ(ranges.substr(0, 4 * 32),
            "set vrange     -0.500    10.500\n"
            "set vrange      2.800     7.200\n"
            "set vrange ********************\n"
            "set vrange     -5.500     5.500\n");
}

TEST_F(CommandFiles, TimeSeriesCommandsOnePerYearIndex) {
  set_years(3);
  write();
  const std::string block =
      "set cthick 4\n"
      "set cstyle 0\n"
      "set cmark 3\n"
      "set digsiz 0.07\n";
  EXPECT_EQ(dir.read("time_series_commands"), block + "set ccolor  9\nd &0(z= 1)\n" +  //
                                                  block + "set ccolor  3\nd &0(z= 2)\n" +  //
                                                  block + "set ccolor  6\nd &0(z= 3)\n");
}

TEST_F(CommandFiles, YearIndicesFrom100ShowAsAsterisks) {
  set_years(150);
  write();
  const std::string commands = dir.read("time_series_commands");
  EXPECT_NE(commands.find("d &0(z=99)\nset cthick 4\n"), std::string::npos);
  EXPECT_NE(commands.find("d &0(z=**)\n"), std::string::npos);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), '\n'), 6 * 150);
}

TEST_F(CommandFiles, NoYearsGiveAnEmptyTimeSeriesCommandFile) {
  for (const std::int64_t nyears : {0, -3}) {
    SCOPED_TRACE("nyears " + std::to_string(nyears));
    set_years(nyears);
    write();
    EXPECT_TRUE(dir.exists("time_series_commands"));
    EXPECT_EQ(dir.read("time_series_commands"), "");
  }
}

TEST_F(CommandFiles, CoordinatesAndLabels) {
  station.lon = 7.25f;
  station.lat = -51.0625f;  // 3 decimals: the tie goes to the even digit
  histograms.msd = {0.123f, 12.5f, 9.9996f, miss, 0.0f};
  histograms.pval = {0.75f, 0.0f, 1.0f, miss, 0.0005f};
  write();

  EXPECT_EQ(dir.read("coordinates"), "   7.250\n -51.062\n");
  const std::string head = "set strsiz 0.17\nset string 1 l 4 0\n";
  EXPECT_EQ(dir.read("msd_and_p-value_00"),
            head + "  draw string 1.3 &0 MSD=0.123\n  draw string 3.0 &0 p-value=0.750\n");
  EXPECT_EQ(dir.read("msd_and_p-value_06"),
            head + "  draw string 1.3 &0 MSD=*****\n  draw string 3.0 &0 p-value=0.000\n");
  EXPECT_EQ(dir.read("msd_and_p-value_12"),
            head + "  draw string 1.3 &0 MSD=*****\n  draw string 3.0 &0 p-value=1.000\n");
  EXPECT_EQ(dir.read("msd_and_p-value_18"),
            head + "  draw string 1.3 &0 MSD=*****\n  draw string 3.0 &0 p-value=*****\n");
  EXPECT_EQ(dir.read("msd_and_p-value"),
            head + "  draw string 1.3 &0 MSD=0.000\n  draw string 3.0 &0 p-value=0.001\n");
}

TEST_F(CommandFiles, WithoutRankHistogramsNoLabelFiles) {
  params.include_rank_histograms = false;
  write();
  EXPECT_TRUE(dir.exists("vrange_commands"));
  EXPECT_TRUE(dir.exists("coordinates"));
  for (const char* name :
       {"msd_and_p-value_00", "msd_and_p-value_06", "msd_and_p-value_12", "msd_and_p-value_18", "msd_and_p-value"}) {
    EXPECT_FALSE(dir.exists(name)) << name;
  }
}

}  // namespace

}  // namespace sitechart
