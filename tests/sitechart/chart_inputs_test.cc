#include "sitechart/chart_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/station.h"
#include "common/text_source.h"
#include "sitechart/chart_tables.h"
#include "tests/support/test_support.h"

namespace sitechart {

namespace {

constexpr float miss = common::preset_miss;

struct cell {
  std::int32_t k, d, s;  // year index, day of year, slot
  float value;
};

parameters window(std::int32_t year1, std::int32_t month1, std::int32_t year2, std::int32_t month2,
                    bool round = false) {
  parameters params;
  params.year1 = year1;
  params.month1 = month1;
  params.year2 = year2;
  params.month2 = month2;
  params.nyears = std::int64_t{year2} - year1 + 1;
  params.l_round_6h = round;
  params.miss = miss;
  return params;
}

std::string cell_name(const cell& c) {
  return "year index " + std::to_string(c.k) + ", day " + std::to_string(c.d) + ", slot " + std::to_string(c.s);
}

// Every expected cell holds its value and every other cell of f still holds miss.
void expect_only_cells(const time_series& series, const std::vector<cell>& cells) {
  for (const cell& c : cells) {
    SCOPED_TRACE(cell_name(c));
    EXPECT_EQ(series.at(c.k, c.d, c.s), c.value);
  }
  std::size_t filled = 0;
  for (const float v : series.f) filled += v != miss;
  EXPECT_EQ(filled, cells.size());
}

TEST(ChartInputs, TimeSeriesKeepsWholeMonthsOfTheWindowWithout29February) {
  common::text_source source = common::text_source::from_text(
      "year month day hour value\n"  // a header of words is a bad record
      "2003 2 28 0 1.0\n"            // before the window
      "2003 3 1 0 2.0\n"
      "2004 2 28 18 3.0\n"
      "2004 2 29 0 4.0\n"     // 29 February is dropped
      "2004 3 1 0 5.0\n"      // after the window
      "2003 12 31 5 6.0\n"    // hour 5 lies in slot 1
      "2003 12 30 23 7.0\n"   // hour 23 lies in slot 4
      "2003 6 1 6.5 8.0\n"    // bad: the hour holds a decimal point
      "2003 4 1 12 -999.0\n"  // another code than miss is an ordinary value
      "2003 4 1 12 9.0\n"     // the later record for a cell wins
      "2003 4 2 0\n");        // cut off by the end of the file
  expect_only_cells(load_time_series(source, window(2003, 3, 2004, 2)),
                    {{1, 60, 1, 2.0f}, {2, 59, 4, 3.0f}, {1, 365, 1, 6.0f}, {1, 364, 4, 7.0f}, {1, 91, 3, 9.0f}});
}

TEST(ChartInputs, TimeSeriesSkipsRecordsOutsideTheTable) {
  common::text_source source = common::text_source::from_text(
      "2003 13 1 0 1.0\n"   // month 13
      "2003 0 1 0 2.0\n"    // month 0
      "2003 12 32 0 3.0\n"  // day of year 366
      "2003 1 0 0 4.0\n"    // day of year 0
      "2003 6 1 24 5.0\n"   // hour 24 without rounding
      "2003 6 1 -1 6.0\n"   // negative hour
      "2003 6 1 0 7.0\n");
  expect_only_cells(load_time_series(source, window(2003, 1, 2003, 12)), {{1, 152, 1, 7.0f}});
}

TEST(ChartInputs, TimeSeriesRoundedToTheNearestSlot) {
  common::text_source source = common::text_source::from_text(
      "2003 12 31 22 1.0\n"  // becomes 1 January 2004, past the window
      "2000 2 28 21 2.0\n"   // becomes 29 February 2000 and is dropped
      "2003 2 28 21 3.0\n"   // becomes 1 March 2003, day 60, slot 1
      "2001 6 15 2 4.0\n"
      "2001 6 15 3 5.0\n"
      "2001 6 15 14 6.0\n"
      "2001 6 15 15 7.0\n"
      "2001 6 15 20 8.0\n"    // same cell as hour 15: the later one is kept
      "2001 6 15 21 9.0\n"    // 16 June at 0
      "2001 6 30 23 10.0\n"   // 1 July at 0
      "2001 6 16 0 11.0\n");  // the same cell as 21 on 15 June, later in the file
  expect_only_cells(load_time_series(source, window(2000, 1, 2003, 12, true)), {{4, 60, 1, 3.0f},
                              {2, 166, 1, 4.0f},
                              {2, 166, 2, 5.0f},
                              {2, 166, 3, 6.0f},
                              {2, 166, 4, 8.0f},
                              {2, 167, 1, 11.0f},
                              {2, 182, 1, 10.0f}});
}

TEST(ChartInputs, TimeSeriesStoresNothingWhenYear2PrecedesYear1) {
  common::text_source source = common::text_source::from_text("2003 6 1 0 1.0\n2004 6 1 0 2.0\n");
  expect_only_cells(load_time_series(source, window(2004, 1, 2003, 12)), {});
}

TEST(ChartInputs, QuantilesAtTheSlotHoursOnly) {
  parameters params = window(2000, 1, 2000, 12);
  common::text_source source = common::text_source::from_text(
      "station lon lat month day hour q1\n" + tests::quantile_record("11 1.0 2.0", 1, 1, 0, 100) +
      tests::quantile_record("12 1.0 2.0", 3, 1, 18, 200) + tests::quantile_record("13 1.0 2.0", 3, 1, 18, 300) +
      tests::quantile_record("14 1.0 2.0", 2, 29, 6, 400) +   // 29 February has no day
      tests::quantile_record("15 1.0 2.0", 13, 1, 6, 500) +   // no month 13
      tests::quantile_record("16 8.5 -3.25", 1, 2, 3, 600));  // hour 3 is no slot
  const loaded_quantiles loaded = load_quantiles(source, params, common::missing_station(miss));

  // The plotted quantiles 1, 10, 25, 50, 75, 90 and 99 of each record.
  const std::vector<float> first_day(loaded.table.plotted(1, 1).begin(), loaded.table.plotted(1, 1).end());
  EXPECT_EQ(first_day, (std::vector<float>{101, 110, 125, 150, 175, 190, 199}));
  EXPECT_EQ(loaded.table.lowest(60, 4), 301.0f);  // the later record for a day and slot wins
  EXPECT_EQ(loaded.table.highest(60, 4), 399.0f);
  std::size_t filled = 0;
  for (const float q : loaded.table.quant) filled += q != miss;
  EXPECT_EQ(filled, 2u * plotted_quantiles.size());
  // The station fields come from the last record read, stored or not.
  EXPECT_EQ(loaded.station.number, 16);
  EXPECT_EQ(loaded.station.lon, 8.5f);
  EXPECT_EQ(loaded.station.lat, -3.25f);
  EXPECT_EQ(loaded.records_read, 6);
}

TEST(ChartInputs, QuantilesWithACharacterStationCode) {
  parameters params = window(2000, 1, 2000, 12);
  params.l_code_in_char = true;
  common::text_source source = common::text_source::from_text(
      tests::quantile_record("AB 1.0 2.0", 1, 1, 0, 0) + tests::quantile_record("XYZW 3.0 4.0", 1, 1, 6, 0) +
      "C 5.0 6.0 1 1 12 1 2 3\n");  // cut off: not stored
  const loaded_quantiles loaded = load_quantiles(source, params, common::missing_station(miss));
  EXPECT_EQ(loaded.station.code.padded(), "C  ");
  EXPECT_EQ(loaded.table.plotted(1, 2)[3], 50.0f);  // quantile 50
  EXPECT_EQ(loaded.table.lowest(1, 3), miss);
}

// A rank histogram line: station, position, hour, total, msd, p-value and
// frequencies f(j) = base + j.
std::string histogram_line(std::string_view station, int hour, float msd, float pval, int base) {
  std::string line = " " + std::string(station) + " 7.250000 51.500000 " + std::to_string(hour) + " 20 " +
                     std::to_string(msd) + " " + std::to_string(pval);
  for (int j = 1; j <= 100; ++j) line += " " + std::to_string(base + j) + ".0";
  return line + "\n";
}

TEST(ChartInputs, RankHistogramsBySlotWithThePooledLineInSlot5) {
  parameters params = window(2000, 1, 2000, 12);
  common::text_source source = common::text_source::from_text(
      " station@hdr:integer longitude@hdr:real latitude@hdr:real hour@hdr:integer total_number@body:real\n" +
      histogram_line("4711", 0, 1.5f, 0.25f, 0) + histogram_line("4711", 12, 2.5f, 0.5f, 100) +
      histogram_line("4711", 24, 3.5f, 0.75f, 200) + histogram_line("4711", 12, 4.5f, 1.0f, 300) +
      histogram_line("4712", 3, 5.5f, 0.0f, 400));  // hour 3 is no slot, but gives the station
  const loaded_rank_histograms loaded = load_rank_histograms(source, params, common::missing_station(miss));
  const rank_histograms& h = loaded.histograms;

  EXPECT_EQ(h.msd[0], 1.5f);
  EXPECT_EQ(h.pval[0], 0.25f);
  EXPECT_EQ(h.bins(1)[0], 1.0f);
  EXPECT_EQ(h.bins(1)[99], 100.0f);
  EXPECT_EQ(h.msd[2], 4.5f);  // the later line for hour 12 wins
  EXPECT_EQ(h.pval[2], 1.0f);
  EXPECT_EQ(h.bins(3)[36], 337.0f);
  EXPECT_EQ(h.msd[4], 3.5f);
  EXPECT_EQ(h.bins(5)[99], 300.0f);
  // Slots without a line keep miss everywhere.
  for (const std::int32_t s : {2, 4}) {
    SCOPED_TRACE("slot " + std::to_string(s));
    EXPECT_EQ(h.msd[static_cast<std::size_t>(s - 1)], miss);
    EXPECT_EQ(h.pval[static_cast<std::size_t>(s - 1)], miss);
    for (const float frequency : h.bins(s)) EXPECT_EQ(frequency, miss);
  }
  EXPECT_EQ(loaded.station.number, 4712);
}

// The rank histogram file is read after the quantile file: its lines write
// the station fields over those the quantile records left, one field at a
// time, so a line that goes bad after its station keeps the earlier position.
TEST(ChartInputs, RankHistogramLinesWriteOverTheStationFieldsOfTheQuantiles) {
  struct row {
    const char* name;
    std::string lines;
    common::station_fields expected;
  };
  const common::station_fields from_quantiles{{}, 11, 1.0f, 2.0f};
  const std::string header =
      " station@hdr:integer longitude@hdr:real latitude@hdr:real hour@hdr:integer total_number@body:real\n";
  const row rows[] = {
      {"empty file", "", from_quantiles},
      {"header only", header, from_quantiles},
      {"bad latitude", header + " 4712 7.5 north 0 20\n", {{}, 4712, 7.5f, 2.0f}},
      {"empty longitude field", "4713,,-4.0,x\n", {{}, 4713, 1.0f, -4.0f}},
      {"whole line", histogram_line("4714", 6, 1.0f, 0.5f, 0), {{}, 4714, 7.25f, 51.5f}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    common::text_source source = common::text_source::from_text(r.lines);
    const loaded_rank_histograms loaded =
        load_rank_histograms(source, window(2000, 1, 2000, 12), from_quantiles);
    EXPECT_EQ(loaded.station.number, r.expected.number);
    EXPECT_EQ(loaded.station.lon, r.expected.lon);
    EXPECT_EQ(loaded.station.lat, r.expected.lat);
  }
}

}  // namespace

}  // namespace sitechart
