#include "sitechart/chart_inputs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/text_source.h"
#include "sitechart/chart_tables.h"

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
void expect_only_cells(const chart_tables& tables, const std::vector<cell>& cells) {
  for (const cell& c : cells) {
    SCOPED_TRACE(cell_name(c));
    EXPECT_EQ(tables.f[f_index(c.k, c.d, c.s)], c.value);
  }
  std::size_t filled = 0;
  for (const float v : tables.f) filled += v != miss;
  EXPECT_EQ(filled, cells.size());
}

class chart_inputs : public ::testing::Test {
 protected:
  std::unique_ptr<chart_tables> tables = std::make_unique<chart_tables>();
};

TEST_F(chart_inputs, TimeSeriesKeepsWholeMonthsOfTheWindowWithout29February) {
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
  load_time_series(source, window(2003, 3, 2004, 2), *tables);
  expect_only_cells(*tables,
                    {{1, 60, 1, 2.0f}, {2, 59, 4, 3.0f}, {1, 365, 1, 6.0f}, {1, 364, 4, 7.0f}, {1, 91, 3, 9.0f}});
}

TEST_F(chart_inputs, TimeSeriesSkipsRecordsOutsideTheTable) {
  common::text_source source = common::text_source::from_text(
      "2003 13 1 0 1.0\n"   // month 13
      "2003 0 1 0 2.0\n"    // month 0
      "2003 12 32 0 3.0\n"  // day of year 366
      "2003 1 0 0 4.0\n"    // day of year 0
      "2003 6 1 24 5.0\n"   // hour 24 without rounding
      "2003 6 1 -1 6.0\n"   // negative hour
      "2003 6 1 0 7.0\n");
  load_time_series(source, window(2003, 1, 2003, 12), *tables);
  expect_only_cells(*tables, {{1, 152, 1, 7.0f}});
}

TEST_F(chart_inputs, TimeSeriesRoundedToTheNearestSlot) {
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
  load_time_series(source, window(2000, 1, 2003, 12, true), *tables);
  expect_only_cells(*tables, {{4, 60, 1, 3.0f},
                              {2, 166, 1, 4.0f},
                              {2, 166, 2, 5.0f},
                              {2, 166, 3, 6.0f},
                              {2, 166, 4, 8.0f},
                              {2, 167, 1, 11.0f},
                              {2, 182, 1, 10.0f}});
}

TEST_F(chart_inputs, TimeSeriesStoresNothingWhenYear2PrecedesYear1) {
  common::text_source source = common::text_source::from_text("2003 6 1 0 1.0\n2004 6 1 0 2.0\n");
  load_time_series(source, window(2004, 1, 2003, 12), *tables);
  expect_only_cells(*tables, {});
}

// A quantile record of station, position, month, day, hour and q(i) = base + i.
std::string quantile_record(std::string_view station, std::string_view position, int month, int day, int hour,
                            int base) {
  std::string record = std::string(station) + " " + std::string(position) + " " + std::to_string(month) + " " +
                       std::to_string(day) + " " + std::to_string(hour);
  for (int i = 1; i <= 99; ++i) record += " " + std::to_string(base + i);
  return record + "\n";
}

TEST_F(chart_inputs, QuantilesAtTheSlotHoursOnly) {
  parameters params = window(2000, 1, 2000, 12);
  common::text_source source = common::text_source::from_text(
      "station lon lat month day hour q1\n" + quantile_record("11", "1.0 2.0", 1, 1, 0, 100) +
      quantile_record("12", "1.0 2.0", 3, 1, 18, 200) + quantile_record("13", "1.0 2.0", 3, 1, 18, 300) +
      quantile_record("14", "1.0 2.0", 2, 29, 6, 400) +   // 29 February has no day
      quantile_record("15", "1.0 2.0", 13, 1, 6, 500) +   // no month 13
      quantile_record("16", "8.5 -3.25", 1, 2, 3, 600));  // hour 3 is no slot
  load_quantiles(source, params, *tables);

  EXPECT_EQ(tables->quant[quant_index(1, 1, 1)], 101.0f);
  EXPECT_EQ(tables->quant[quant_index(99, 1, 1)], 199.0f);
  EXPECT_EQ(tables->quant[quant_index(1, 60, 4)], 301.0f);  // the later record for a day and slot wins
  EXPECT_EQ(tables->quant[quant_index(99, 60, 4)], 399.0f);
  std::size_t filled = 0;
  for (const float q : tables->quant) filled += q != miss;
  EXPECT_EQ(filled, 2u * 99u);
  // The station fields come from the last record read, stored or not.
  EXPECT_EQ(tables->station.number, 16);
  EXPECT_EQ(tables->station.lon, 8.5f);
  EXPECT_EQ(tables->station.lat, -3.25f);
}

TEST_F(chart_inputs, QuantilesWithACharacterStationCode) {
  parameters params = window(2000, 1, 2000, 12);
  params.l_code_in_char = true;
  common::text_source source = common::text_source::from_text(quantile_record("AB", "1.0 2.0", 1, 1, 0, 0) +
                                              quantile_record("XYZW", "3.0 4.0", 1, 1, 6, 0) +
                                              "C 5.0 6.0 1 1 12 1 2 3\n");  // cut off: not stored
  load_quantiles(source, params, *tables);
  EXPECT_EQ(tables->station.code.padded(), "C  ");
  EXPECT_EQ(tables->quant[quant_index(50, 1, 2)], 50.0f);
  EXPECT_EQ(tables->quant[quant_index(1, 1, 3)], miss);
}

// A rank histogram line: station, position, hour, total, msd, p-value and
// frequencies f(j) = base + j.
std::string histogram_line(std::string_view station, int hour, float msd, float pval, int base) {
  std::string line = " " + std::string(station) + " 7.250000 51.500000 " + std::to_string(hour) + " 20 " +
                     std::to_string(msd) + " " + std::to_string(pval);
  for (int j = 1; j <= 100; ++j) line += " " + std::to_string(base + j) + ".0";
  return line + "\n";
}

TEST_F(chart_inputs, RankHistogramsBySlotWithThePooledLineInSlot5) {
  parameters params = window(2000, 1, 2000, 12);
  set_unsupplied_to_miss(*tables, miss);
  common::text_source source = common::text_source::from_text(
      " station@hdr:integer longitude@hdr:real latitude@hdr:real hour@hdr:integer total_number@body:real\n" +
      histogram_line("4711", 0, 1.5f, 0.25f, 0) + histogram_line("4711", 12, 2.5f, 0.5f, 100) +
      histogram_line("4711", 24, 3.5f, 0.75f, 200) + histogram_line("4711", 12, 4.5f, 1.0f, 300) +
      histogram_line("4712", 3, 5.5f, 0.0f, 400));  // hour 3 is no slot, but gives the station
  load_rank_histograms(source, params, *tables);

  EXPECT_EQ(tables->msd[0], 1.5f);
  EXPECT_EQ(tables->pval[0], 0.25f);
  EXPECT_EQ(tables->hist[hist_index(1, 1)], 1.0f);
  EXPECT_EQ(tables->hist[hist_index(100, 1)], 100.0f);
  EXPECT_EQ(tables->msd[2], 4.5f);  // the later line for hour 12 wins
  EXPECT_EQ(tables->pval[2], 1.0f);
  EXPECT_EQ(tables->hist[hist_index(37, 3)], 337.0f);
  EXPECT_EQ(tables->msd[4], 3.5f);
  EXPECT_EQ(tables->hist[hist_index(100, 5)], 300.0f);
  // Slots without a line keep miss everywhere.
  for (const std::int32_t s : {2, 4}) {
    SCOPED_TRACE("slot " + std::to_string(s));
    EXPECT_EQ(tables->msd[static_cast<std::size_t>(s - 1)], miss);
    EXPECT_EQ(tables->pval[static_cast<std::size_t>(s - 1)], miss);
    for (std::int32_t j = 1; j <= 100; ++j) EXPECT_EQ(tables->hist[hist_index(j, s)], miss);
  }
  EXPECT_EQ(tables->station.number, 4712);
}

}  // namespace

}  // namespace sitechart
