/*
 * Checks whole-date arithmetic: leap years, day of the year, month lengths and steps of one day
 * forward or back. Each test walks a table of literal inputs and results and names the row in the
 * failure trace. The two stepping functions are also held against each other, first at chosen
 * month and year ends, then over whole years.
 */
#include "common/calendar.h"

#include <gtest/gtest.h>

#include <string>

namespace common {

namespace {

std::string date_text(calendar_date d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

bool same_date(calendar_date a, calendar_date b) { return a.year == b.year && a.month == b.month && a.day == b.day; }

TEST(Calendar, LeapYears) {
  struct row {
    std::int32_t year;
    bool leap;
  };
  // A century year is a leap year only when 400 divides it: 1900 and 2100 are not, although 4
  // divides them.
  const row rows[] = {{2000, true}, {2400, true}, {1900, false}, {2100, false},
                      {2004, true}, {1996, true}, {2001, false}, {2003, false}};
  for (const row& r : rows) {
    SCOPED_TRACE("year " + std::to_string(r.year));
    EXPECT_EQ(is_leap_year(r.year), r.leap);
  }
}

TEST(Calendar, DayOfTheYearWithout29February) {
  struct row {
    std::int32_t month, day, day_of_year;
  };
  // The result is the days before the month in a 365-day year plus the day: December 40 gives 334
  // + 40 = 374, March -59 gives 59 - 59 = 0. January 366 gives 0 although the larger 374 is let
  // through, so the cut-off is on the day passed in and not on the sum.
  const row rows[] = {
      // month day  day of the year
      {1, 1, 1},    {1, 31, 31},  {2, 1, 32},   {2, 28, 59},  {2, 29, 60},  // 29 February falls on 1 March's day
      {3, 1, 60},   {6, 30, 181}, {7, 1, 182},  {12, 1, 335}, {12, 31, 365},
      {1, 0, 0},    {3, -59, 0},  {12, 40, 374},  // not checked against the month
      {1, 366, 0},  {12, -366, 0}, {6, 2147483647, 0}, {6, -2147483647 - 1, 0},  // no overflow
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.month) + "-" + std::to_string(r.day));
    EXPECT_EQ(day_of_year(r.month, r.day), r.day_of_year);
  }
}

TEST(Calendar, DaysInMonth) {
  struct row {
    std::int32_t year, month, days;
  };
  const row rows[] = {
      // year month days
      {2001, 1, 31}, {2001, 2, 28}, {2004, 2, 29}, {2000, 2, 29}, {1900, 2, 28}, {2001, 3, 31},
      {2001, 4, 30}, {2001, 5, 31}, {2001, 6, 30}, {2001, 7, 31}, {2001, 8, 31}, {2001, 9, 30},
      {2001, 10, 31}, {2001, 11, 30}, {2001, 12, 31},
      {2001, 0, 0}, {2001, 13, 0}, {2001, -1, 0},  // not a month
  };
  for (const row& r : rows) {
    SCOPED_TRACE("year " + std::to_string(r.year) + " month " + std::to_string(r.month));
    EXPECT_EQ(days_in_month(r.year, r.month), r.days);
  }
}

TEST(Calendar, NextAndPreviousDayCrossMonthAndYearEnds) {
  struct row {
    calendar_date day, next;
  };
  // Each pair is read both ways, so one row covers next_day and previous_day at the same boundary.
  const row rows[] = {
      // day              next day
      {{2001, 6, 15}, {2001, 6, 16}},
      {{2001, 1, 31}, {2001, 2, 1}},
      {{2001, 4, 30}, {2001, 5, 1}},
      {{2001, 2, 28}, {2001, 3, 1}},
      {{2004, 2, 28}, {2004, 2, 29}},
      {{2004, 2, 29}, {2004, 3, 1}},
      {{1900, 2, 28}, {1900, 3, 1}},
      {{2000, 2, 28}, {2000, 2, 29}},
      {{2000, 12, 31}, {2001, 1, 1}},
      {{1999, 12, 31}, {2000, 1, 1}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(date_text(r.day) + " / " + date_text(r.next));
    EXPECT_TRUE(same_date(next_day(r.day), r.next)) << date_text(next_day(r.day));
    EXPECT_TRUE(same_date(previous_day(r.next), r.day)) << date_text(previous_day(r.next));
  }
}

TEST(Calendar, WalkingAYearDayByDayCountsItsDays) {
  struct row {
    std::int32_t year, days;
  };
  const row rows[] = {{1900, 365}, {1999, 365}, {2000, 366}, {2003, 365}, {2004, 366}};
  for (const row& r : rows) {
    SCOPED_TRACE("year " + std::to_string(r.year));
    calendar_date day{r.year, 1, 1};
    std::int32_t count = 0;
    // The limit of 400 ends the walk if next_day never leaves the year; the count is then 400 and
    // fails the check after the loop.
    while (day.year == r.year && count < 400) {
      const calendar_date next = next_day(day);
      ASSERT_TRUE(same_date(previous_day(next), day)) << date_text(day);
      day = next;
      ++count;
    }
    EXPECT_EQ(count, r.days);
    EXPECT_TRUE(same_date(day, {r.year + 1, 1, 1})) << date_text(day);
  }
}

}  // namespace

}  // namespace common
