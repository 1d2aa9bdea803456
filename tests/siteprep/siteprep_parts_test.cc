// siteprep's parts: ISO times, CSV records, the series file text, the step of
// rounded values, the day positions, the seasonal fit and the Weibull percentiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/series_file.h"
#include "common/text_fields.h"
#include "common/text_source.h"
#include "siteprep/csv_reader.h"
#include "siteprep/csv_series.h"
#include "siteprep/iso_time.h"
#include "siteprep/netcdf_series.h"
#include "climate/seasonal_quantiles.h"
#include "siteprep/station_series.h"
#include "tests/support/test_support.h"

namespace tests {
namespace {

using namespace siteprep;
using namespace climate;

// The offset is taken away from the local time to reach UTC, so a zone can move the day, month or
// year. For instance, 22:00-03:00 on 28 February 2012 is 25:00 UTC, which becomes 01:00 on the
// 29th. The same local time in 2013 lands on 1 March.
TEST(IsoTime, DatesAndDateTimesWithZonesBecomeUtcHours) {
  struct row {
    const char* text;
    common::date_hour utc;
  };
  const row rows[] = {
      {"2012-01-01", {2012, 1, 1, 6}},  // a date alone takes the given hour
      {"2012-01-01T07", {2012, 1, 1, 7}},
      {"2012-01-01T07:00", {2012, 1, 1, 7}},
      {"2012-01-01 07:00:00", {2012, 1, 1, 7}},
      {"2012-01-01T07:00:00.000", {2012, 1, 1, 7}},
      {"2012-01-01T07:00Z", {2012, 1, 1, 7}},
      {"2012-01-01T07:00:00+01:00", {2012, 1, 1, 6}},
      {"2012-01-01T00:00+01:00", {2011, 12, 31, 23}},  // across the year's end
      {"2012-02-28T22:00-03:00", {2012, 2, 29, 1}},     // into a leap day
      {"2013-02-28T22:00-0300", {2013, 3, 1, 1}},
      {"2012-01-01T05:30+05:30", {2012, 1, 1, 0}},
      {"1900-03-01T00:00+01", {1900, 2, 28, 23}},
      {"0001-01-01T01:00+01:00", {1, 1, 1, 0}},  // the first and last hours a series file holds
      {"9999-12-31T23", {9999, 12, 31, 23}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    // The 6 is the hour for a text without a time; rows that do give a time show that it does not
    // override theirs.
    const time_reading time = read_iso_time(r.text, 6);
    ASSERT_EQ(time.problem, nullptr);
    const common::date_hour t = date_hour_of(time.hours);
    EXPECT_EQ(t.year, r.utc.year);
    EXPECT_EQ(t.month, r.utc.month);
    EXPECT_EQ(t.day, r.utc.day);
    EXPECT_EQ(t.hour, r.utc.hour);
  }
}

TEST(IsoTime, RefusesWhatIsNotAWholeHourOfARealDate) {
  struct row {
    const char* text;
    const char* problem;
  };
  constexpr const char* unreadable = "cannot be read as an ISO 8601 date or date-time";
  constexpr const char* not_a_date = "is not a date of the calendar (month 1-12, a day of the month, hour 0-23)";
  constexpr const char* not_whole = "is not on a whole hour of UTC (a series holds one value per hour)";
  constexpr const char* not_series = "is outside the years 1 to 9999 in UTC";
  // The whole-hour and year checks apply after the offset, not to the text as written. 06:00+05:30
  // looks whole but is 00:30 UTC. Midnight of 0001-01-01 at +01:00 falls in year 0, and 23:00-01
  // on 9999-12-31 falls in year 10000.
  const row rows[] = {
      {"2012/01/01", unreadable},     {"01.01.2012", unreadable},   {"2012-1-1", unreadable},
      {"2012-01-01T7:00", unreadable}, {"2012-01-01 06:00 UTC", unreadable}, {"", unreadable},
      {"2012-13-01", not_a_date},     {"2013-02-29", not_a_date},   {"2012-01-01T24:00", not_a_date},
      {"2012-01-01T06:30", not_whole}, {"2012-01-01T06:00:01", not_whole}, {"2012-01-01T06:00:00.5", not_whole},
      {"2012-01-01T06:00+05:30", not_whole},
      {"0000-12-31", not_series}, {"0001-01-01T00:00+01:00", not_series}, {"9999-12-31T23:00-01", not_series},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    const time_reading time = read_iso_time(r.text, 0);
    ASSERT_NE(time.problem, nullptr);
    EXPECT_STREQ(time.problem, r.problem);
  }
}

TEST(IsoTime, HourCountsRoundTripOverCenturies) {
  // 997 hours are 41 days and 13 hours. As 13 and 24 share no factor, the steps pass through all
  // 24 hours of the day. The range holds 1700, 1800 and 1900, which have no leap day, as well as
  // 1600 and 2000, which do.
  for (std::int64_t hours = hour_count({1600, 1, 1, 0}); hours < hour_count({2400, 1, 1, 0}); hours += 997) {
    EXPECT_EQ(hour_count(date_hour_of(hours)), hours);
  }
  // A round trip would also succeed with the count shifted by a constant, so the origin is pinned
  // here. The hour before it has to borrow from the previous day and year instead of rounding
  // towards zero.
  EXPECT_EQ(hour_count({1970, 1, 1, 0}), 0);
  EXPECT_EQ(hour_count({1969, 12, 31, 23}), -1);
}

TEST(CsvReader, QuotesDelimitersInsideFieldsLineEndsAndBlankLines) {
  // The byte order mark stands in a literal of its own because a hex escape takes in as many hex
  // digits as follow it, and the "a" of the header is one. The text also mixes CRLF with LF and
  // ends without a line end.
  const std::string text =
      "\xEF\xBB\xBF"
      "a,b,c\r\n"
      "\"x, y\",\"say \"\"hi\"\"\",\r\n"
      "\r\n"
      "\"two\nlines\",2,3\n"
      "last,,";
  csv_reader reader(text, ',');
  std::vector<std::string_view> fields;
  const std::vector<std::vector<std::string>> expected{
      {"a", "b", "c"}, {"x, y", "say \"hi\"", ""}, {"two\nlines", "2", "3"}, {"last", "", ""}};
  const std::size_t lines[] = {1, 2, 4, 6};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(reader.next(fields, "t.csv"));
    // The fields are views, so they are copied into strings to be compared with the expected ones.
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), expected[i]);
    EXPECT_EQ(reader.line(), lines[i]);
  }
  // The last record had no line end, and after it the reader reports the end instead of one more
  // empty record.
  EXPECT_FALSE(reader.next(fields, "t.csv"));

  // The record before the open quote must still be read; the failure comes with the record that
  // holds it. The message names the line where the quote opens, although the text runs on past
  // that line's end.
  csv_reader open_quote("a\n\"never closed,1\n", ',');
  ASSERT_TRUE(open_quote.next(fields, "t.csv"));
  try {
    open_quote.next(fields, "t.csv");
    FAIL() << "an open quote was read";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "t.csv, line 2: a quoted field is not closed");
  }
}

// The series file siteprep writes reads back, line by line, as the float
// that each value's text or 32-bit value gives, by sitebins' reader and by
// siteprep's own.
TEST(SeriesFileText, ReadsBackAsTheValuesWritten) {
  station_series series;
  // Where a value has a text, that text is written, with a decimal comma turned into a point and
  // trailing zeros kept: "12,50" gives 12.50. Where the text is empty, the 32-bit value is written
  // in just enough digits to read back the same, so a third gives 0.33333334.
  series.values = {{hour_count({1961, 1, 1, 0}), 12.5, "12,50"},
                   {hour_count({1961, 1, 1, 6}), static_cast<float>(0.1), {}},
                   {hour_count({2000, 2, 29, 23}), -3.0e-7, "-3e-7"},
                   {hour_count({2000, 3, 1, 0}), static_cast<float>(1.0 / 3.0), {}}};
  const std::string text = series_file_text(series);
  EXPECT_EQ(text, "1961 1 1 0 12.50\n1961 1 1 6 0.1\n2000 2 29 23 -3e-7\n2000 3 1 0 0.33333334\n");

  common::text_source source = common::text_source::from_text(text);
  common::time_series_lines lines;
  for (const timed_value& v : series.values) {
    common::date_hour time{};
    float value = 0.0f;
    ASSERT_EQ(common::read_time_series_record(source, time, value, lines), common::record_outcome::ok);
    EXPECT_EQ(hour_count(time), v.hours);
    // Both sides are compared as floats: -3.0e-7 is held as a double here, and the reader returns
    // the nearest float to it.
    EXPECT_EQ(value, static_cast<float>(v.value));
  }
  common::for_each_line(text, [&](std::size_t line, std::string_view row) {
    common::date_hour time{};
    float value = 0.0f;
    ASSERT_TRUE(common::read_series_line(row, time, value)) << row;
    // Lines are counted from 1 and values from 0. This second reader takes a single line at a time
    // instead of a source with a position.
    EXPECT_EQ(value, static_cast<float>(series.values[line - 1].value));
  });
}

// The values keep pointing at their texts in the table's bytes when the
// result moves, also for a table short enough to sit inside a std::string.
TEST(CsvSeries, ValueTextsOutliveAMoveOfTheResult) {
  // No hour column is named, and the record comes out at hour 0.
  csv_layout layout;
  layout.value_column = "v";
  layout.year_column = "y";
  layout.month_column = "m";
  layout.day_column = "d";
  const std::vector<station_meta> stations{{"here", "42", false, 0.0f, 0.0f, 2}};
  csv_series moved;
  {
    csv_series read = read_csv_text("y,m,d,v\n1,1,1,5", "t.csv", layout, stations, "m.tsv", false);
    moved = std::move(read);
    // The second table is as long as the first and goes into the object just moved from. Value
    // texts still pointing into that object's own buffer would now read 7 instead of 5, or dangle
    // once the scope ends.
    read = read_csv_text("y,m,d,v\n2,2,2,7", "t.csv", layout, stations, "m.tsv", false);
  }
  ASSERT_EQ(moved.stations.size(), 1u);
  EXPECT_EQ(series_file_text(moved.stations[0]), "1 1 1 0 5\n");
}

TEST(TimeUnits, UnitsSinceADateAsCdoXarrayAndArchivesWriteThem) {
  struct row {
    const char* units;
    double unit_seconds;
    common::date_hour reference;
    // Holds what a date_hour cannot, the part of the reference beyond a whole hour. 06:00 at -0330
    // is 09:30 UTC, which is hour 9 and 1800 seconds.
    double extra_seconds;
  };
  const row rows[] = {
      {"hours since 2000-01-01", 3600, {2000, 1, 1, 0}, 0},
      {"hours since 2000-01-01 00:00:00", 3600, {2000, 1, 1, 0}, 0},
      {"days since 1970-1-1 0:0:0", 86400, {1970, 1, 1, 0}, 0},
      {"days since 1949-12-01T06:00:00Z", 86400, {1949, 12, 1, 6}, 0},
      {"seconds since 1970-01-01 00:00:00.0", 1, {1970, 1, 1, 0}, 0},
      {"minutes since 2004-03-01 00:30", 60, {2004, 3, 1, 0}, 1800},
      {"hours since 2000-01-01 00:00:00 +01:00", 3600, {1999, 12, 31, 23}, 0},
      {"Hours since 2000-01-01 06:00:00 -0330", 3600, {2000, 1, 1, 9}, 1800},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.units);
    const std::optional<time_units> units = read_time_units(r.units);
    ASSERT_TRUE(units);
    EXPECT_EQ(units->unit_seconds, r.unit_seconds);
    // The reference is in seconds since 1970-01-01 00:00 UTC, the origin of hour_count. Exact
    // comparison of the doubles is sound because whole seconds of this size have an exact double.
    EXPECT_EQ(units->reference_seconds, static_cast<double>(hour_count(r.reference)) * 3600.0 + r.extra_seconds);
  }
  // Months and years have no fixed length in seconds, so no unit_seconds could stand for them. The
  // other texts lack a reference, a real date or a known unit.
  for (const char* bad : {"months since 2000-01-01", "years since 2000-01-01", "hours", "hours since noon",
                          "hours since 2000-13-01", "fortnights since 2000-01-01"}) {
    EXPECT_FALSE(read_time_units(bad)) << bad;
  }
}

// Gives the numbers consecutive hours from 0 and no texts, since only the values matter to the
// gap.
std::vector<timed_value> values_of(const std::vector<double>& numbers) {
  std::vector<timed_value> values;
  for (std::size_t i = 0; i < numbers.size(); ++i) values.push_back({static_cast<std::int64_t>(i), numbers[i], {}});
  return values;
}

TEST(MostCommonGap, TheRoundingStepDespiteTheNoiseOfDecimalsAndConversions) {
  // Tenths read from text; whole degrees Fahrenheit in Celsius; a few odd gaps.
  std::vector<double> tenths, fahrenheit;
  // From a multiple of 7 the step is 3, otherwise 1. Going from 7 to 14 therefore gives one gap of
  // 0.3 and four of 0.1, and the tenth must win by being the most frequent, not by being the sole
  // gap.
  for (int k = -50; k <= 300; k += 1 + (k % 7 == 0 ? 2 : 0)) tenths.push_back(k * 0.1);
  for (int f = -10; f <= 100; ++f) fahrenheit.push_back((f - 32) * (5.0 / 9.0));
  // Lies 70.123 above the largest tenth, a single large gap that must not affect the answer.
  tenths.push_back(100.123);
  const std::optional<double> tenth = most_common_gap(values_of(tenths));
  const std::optional<double> ninth = most_common_gap(values_of(fahrenheit));
  ASSERT_TRUE(tenth && ninth);
  EXPECT_NEAR(*tenth, 0.1, 1e-12);
  EXPECT_NEAR(*ninth, 5.0 / 9.0, 1e-12);
  // Equal values have no gap between them, so there is no step to report.
  EXPECT_FALSE(most_common_gap(values_of({2.5, 2.5, 2.5})));
}

TEST(DayPosition, TwentyNinthFebruarySharesTheTwentyEighthsPlace) {
  struct row {
    int month, day, position;
  };
  // Positions count from 0: January and 28 days of February fill 0 to 58, so 1 March is 59 in leap
  // years too.
  const row rows[] = {{1, 1, 0}, {1, 31, 30}, {2, 1, 31}, {2, 28, 58}, {2, 29, 58}, {3, 1, 59}, {12, 31, 364}};
  for (const row& r : rows) EXPECT_EQ(day_position(r.month, r.day), r.position) << r.month << "-" << r.day;
}

TEST(SeasonalFit, RecoversAMeanAndThreeHarmonics) {
  // The seven terms all differ, so two of them exchanged by the fit would show.
  const seasonal_fit truth{10.0, 5.0, -2.0, 0.5, 0.25, -0.125, 0.0625};
  std::vector<day_value> values;
  for (int year = 0; year < 3; ++year) {
    // Every second day is enough to fix the terms. The values are rounded to float, which is why
    // the terms are compared with a tolerance.
    for (int p = 0; p < days_per_year; p += 2) values.push_back({p, static_cast<float>(seasonal_mean(truth, p))});
  }
  const std::optional<seasonal_fit> fit = fit_seasonal_mean(values);
  ASSERT_TRUE(fit);
  for (std::size_t i = 0; i < truth.size(); ++i) EXPECT_NEAR((*fit)[i], truth[i], 1e-5) << "term " << i;
  // Values of only a few days do not determine seven terms.
  EXPECT_FALSE(fit_seasonal_mean({{1, 1.0f}, {1, 2.0f}, {2, 1.0f}, {2, 3.0f}, {3, 0.0f}, {3, 1.0f}, {3, 2.0f}}));
}

TEST(WeibullPercentiles, KthOfNAtKOverNPlusOneLinearBetweenClampedAtTheEnds) {
  // n = 9: the k-th percentile sits at position k/10 (1-based).
  std::vector<double> nine;
  for (int i = 1; i <= 9; ++i) nine.push_back(i * 10.0);
  // The position of percentile k is k/100 times n + 1, here k/10. Percentile k is stored at index
  // k - 1, so q9[14] is the 15th: position 1.5, halfway between 10 and 20. The 99th is at 9.9,
  // past the ninth value, and takes that value.
  const auto q9 = weibull_percentiles(nine);
  EXPECT_DOUBLE_EQ(q9[0], 10.0);   // position 0.1: below the first value
  EXPECT_DOUBLE_EQ(q9[9], 10.0);   // 1st percentile... position 1.0 for k = 10
  EXPECT_DOUBLE_EQ(q9[14], 15.0);  // k = 15: position 1.5
  EXPECT_DOUBLE_EQ(q9[49], 50.0);  // the median
  EXPECT_DOUBLE_EQ(q9[98], 90.0);  // beyond the last value
  // n = 199: the k-th percentile is exactly the 2k-th value.
  std::vector<double> many;
  for (int i = 1; i <= 199; ++i) many.push_back(i);
  const auto q = weibull_percentiles(many);
  for (int k = 1; k <= 99; ++k) EXPECT_DOUBLE_EQ(q[static_cast<std::size_t>(k - 1)], 2.0 * k);
  // With one value the positions run from 0.02 to 1.98, so both ends are clamped to it.
  const auto one = weibull_percentiles({4.0});
  EXPECT_EQ(one.front(), 4.0);
  EXPECT_EQ(one.back(), 4.0);
}

// Percentiles read from values counted in fine cells stay within a cell's
// width of the exact ones, whatever the number of values (one, fewer than
// 99 where neighbouring percentiles share an order statistic, many), and
// with many values in one cell.
TEST(WeibullPercentiles, FromCountsInCellsWithinACellOfTheExactOnes) {
  constexpr double low = -6.0;
  constexpr double width = 0.02;
  struct row {
    const char* name;
    std::size_t n;
    double spread;  // of the uniform values around 0
  };
  const row rows[] = {
      {"one value", 1, 1.0}, {"nine values", 9, 2.0}, {"930 values", 930, 3.0},
      {"5000 values", 5000, 3.0}, {"400 values in three cells", 400, 0.05},
  };
  test_random random(7);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<double> values;
    // 600 cells of 0.02 reach from -6 to 6. The widest spread is 3, so the cell indexes below stay
    // between 150 and 450, inside the vector.
    std::vector<std::int32_t> counts(600, 0);
    for (std::size_t i = 0; i < r.n; ++i) {
      const double v = (2.0 * random.uniform() - 1.0) * r.spread;
      values.push_back(v);
      ++counts[static_cast<std::size_t>(std::floor((v - low) / width))];
    }
    // The exact percentiles count positions in ascending order and need the sort. The counts need
    // none, as the cells are already in order.
    std::sort(values.begin(), values.end());
    const auto exact = weibull_percentiles(values);
    // The positions depend on the number of values alone, so they are computed apart from the
    // counts.
    const auto counted = counted_weibull_percentiles(counts, weibull_positions_of(r.n), low, width);
    for (std::size_t k = 0; k < exact.size(); ++k) EXPECT_NEAR(counted[k], exact[k], width) << "percentile " << k + 1;
    EXPECT_TRUE(std::is_sorted(counted.begin(), counted.end()));
  }
}

}  // namespace
}  // namespace tests
