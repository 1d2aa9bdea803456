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
    std::int32_t from[4], to[4];
    std::int32_t step_hours;
    std::int64_t steps;
  };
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

}  // namespace
}  // namespace siteboot
