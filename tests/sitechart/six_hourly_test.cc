#include "sitechart/six_hourly.h"

#include <gtest/gtest.h>

#include <string>

namespace sitechart {

namespace {

TEST(DayOfYear, CountsAYearWithout29February) {
  struct row {
    std::int32_t month, day, expected;
  };
  const row rows[] = {
      // month day  day of year
      {1, 1, 1},
      {1, 31, 31},
      {2, 1, 32},
      {2, 28, 59},
      {3, 1, 60},
      {4, 1, 91},
      {12, 31, 365},
      // Days far outside their month: outside 1..365, and no overflow on the way.
      {12, 2147483647, 0},
      {3, -2147483647 - 1, 0},
      {12, 31 + 1, 366},
      {1, -364, -364},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("month " + std::to_string(r.month) + " day " + std::to_string(r.day));
    EXPECT_EQ(day_of_year(r.month, r.day), r.expected);
  }
}

TEST(Round6h, MovesEveryHourOfTheDayToItsSlot) {
  // 15 June 2001: no month end near, so only hours 21..23 change the day.
  for (std::int32_t hour = 0; hour <= 23; ++hour) {
    SCOPED_TRACE("hour " + std::to_string(hour));
    const common::date_hour rounded = round_6h({2001, 6, 15, hour});
    const std::int32_t expected_hour = hour <= 2 ? 0 : hour <= 8 ? 6 : hour <= 14 ? 12 : hour <= 20 ? 18 : 0;
    EXPECT_EQ(rounded.hour, expected_hour);
    EXPECT_EQ(rounded.day, hour <= 20 ? 15 : 16);
    EXPECT_EQ(rounded.month, 6);
    EXPECT_EQ(rounded.year, 2001);
  }
}

TEST(Round6h, CarriesTheDateAcrossMonthAndYearEnds) {
  struct row {
    common::date_hour in, expected;
  };
  const row rows[] = {
      // year month day hour  ->  year month day hour
      {{2000, 12, 31, 22}, {2001, 1, 1, 0}},
      {{2004, 2, 28, 21}, {2004, 2, 29, 0}},  // leap year: 29 February
      {{2003, 2, 28, 21}, {2003, 3, 1, 0}},
      {{1900, 2, 28, 21}, {1900, 3, 1, 0}},  // divisible by 100: no leap year
      {{2000, 2, 28, 21}, {2000, 2, 29, 0}},  // divisible by 400: leap year
      {{2004, 2, 29, 23}, {2004, 3, 1, 0}},
      {{2001, 4, 30, 23}, {2001, 5, 1, 0}},
      {{2001, 3, 31, 23}, {2001, 4, 1, 0}},
      {{2001, 1, 31, 20}, {2001, 1, 31, 18}},  // 20 stays on its day
      {{2001, 1, 31, 2147483647}, {2001, 2, 1, 0}},  // far past the day's end: no overflow on the way
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.in.year) + "-" + std::to_string(r.in.month) + "-" + std::to_string(r.in.day) +
                 " " + std::to_string(r.in.hour));
    const common::date_hour rounded = round_6h(r.in);
    EXPECT_EQ(rounded.year, r.expected.year);
    EXPECT_EQ(rounded.month, r.expected.month);
    EXPECT_EQ(rounded.day, r.expected.day);
    EXPECT_EQ(rounded.hour, r.expected.hour);
  }
}

}  // namespace

}  // namespace sitechart
