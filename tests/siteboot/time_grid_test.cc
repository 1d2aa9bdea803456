/*
 * Checks the arithmetic that turns a date and hour into a whole-number place on an even time grid,
 * and back. The step comes from an hour set; grid_position and date_of_grid_position must then be
 * given the same step. Positions are compared only as differences or as round trips, so no test
 * fixes where zero lies.
 */
#include "siteboot/time_grid.h"

#include <gtest/gtest.h>

#include <string>

namespace siteboot {
namespace {

TEST(TimeGrid, StepOfTheHourGrid) {
  struct row {
    std::int32_t hour1, hour2, step;
    std::int32_t grid;
  };
  // The gap over midnight counts too: 0, 5, 10, 15, 20 leaves 4 hours to the next 0, and 5 and 4
  // share only 1. For 3, 12, 21 the gaps 9, 9 and 6 give 3.
  const row rows[] = {
      {0, 18, 6, 6}, {6, 18, 6, 6}, {0, 23, 1, 1}, {12, 12, 1, 24}, {0, 20, 5, 1}, {18, 0, -6, 6}, {3, 21, 9, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.hour1) + " to " + std::to_string(r.hour2) + " by " + std::to_string(r.step));
    EXPECT_EQ(grid_step_hours(common::build_hour_set(r.hour1, r.hour2, r.step, 23)), r.grid);
  }
}

// Steps between two times, across days, months, years and 29 February.
TEST(TimeGrid, StepsBetweenTimes) {
  struct row {
    // Year, month, day, hour.
    std::int32_t from[4], to[4];
    std::int32_t step_hours;
    std::int64_t steps;
  };
  // 1961 to 1990 is 30 * 365 + 7 leap days = 10957 days, so 10956 steps from first to last.
  const row rows[] = {
      {{2000, 2, 29, 18}, {2000, 3, 1, 0}, 6, 1},
      {{2001, 2, 28, 0}, {2001, 3, 1, 0}, 6, 4},
      {{2000, 2, 28, 0}, {2000, 3, 1, 0}, 6, 8},
      {{1999, 12, 31, 18}, {2000, 1, 1, 0}, 6, 1},
      {{1999, 12, 31, 23}, {2000, 1, 1, 0}, 1, 1},
      {{1900, 2, 28, 12}, {1900, 3, 1, 12}, 24, 1},  // 1900 is no leap year
      {{1961, 1, 1, 12}, {1990, 12, 31, 12}, 24, 10956},
      {{-5, 12, 31, 0}, {-4, 1, 1, 0}, 24, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from[0]) + "-" + std::to_string(r.from[1]) + "-" + std::to_string(r.from[2]));
    const std::int64_t from = grid_position(r.from[0], r.from[1], r.from[2], r.from[3], r.step_hours);
    const std::int64_t to = grid_position(r.to[0], r.to[1], r.to[2], r.to[3], r.step_hours);
    EXPECT_EQ(to - from, r.steps);
  }
}

// Every day from 1899 to 2101 (leap days, 1900 and 2000 among them) at the
// members of several hour sets comes back as its date.
TEST(TimeGrid, DateOfAPlaceOnTheGrid) {
  constexpr std::int32_t month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  struct row {
    std::int32_t first_hour, step_hours;
  };
  // Hours 3 and 12 are no multiples of their steps 6 and 24, so the date must survive an offset
  // from midnight.
  for (const row r : {row{0, 6}, row{3, 6}, row{12, 24}, row{23, 1}, row{0, 1}}) {
    for (std::int32_t year = 1899; year <= 2101; ++year) {
      const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      for (std::int32_t month = 1; month <= 12; ++month) {
        const std::int32_t days = month_days[month - 1] + (month == 2 && leap ? 1 : 0);
        for (std::int32_t day = 1; day <= days; ++day) {
          const calendar_date date =
              date_of_grid_position(grid_position(year, month, day, r.first_hour, r.step_hours), r.step_hours);
          // ASSERT ends the test at the first wrong date instead of reporting thousands.
          ASSERT_EQ(date.year * 10000 + date.month * 100 + date.day, year * 10000 + month * 100 + day)
              << "hour " << r.first_hour << " on a grid of " << r.step_hours << " hours";
        }
      }
    }
  }
}

}  // namespace
}  // namespace siteboot
