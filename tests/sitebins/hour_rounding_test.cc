#include <gtest/gtest.h>

#include "sitebins/observations.h"

namespace sitebins {

namespace {

struct rounding_case {
  common::date_hour in;
  std::int32_t hour1, hour2, hour_step;
  common::date_hour expected;
};

std::string describe(const common::date_hour& t) {
  return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) + " " +
         std::to_string(t.hour) + "h";
}

TEST(round_hour, moves_to_the_nearest_grid_hour_and_carries_the_date) {
  const rounding_case cases[] = {
      // in                  grid        expected
      {{2000, 5, 10, 0}, 0, 18, 6, {2000, 5, 10, 0}},
      {{2000, 5, 10, 2}, 0, 18, 6, {2000, 5, 10, 0}},
      {{2000, 5, 10, 3}, 0, 18, 6, {2000, 5, 10, 6}},  // half-way goes up
      {{2000, 5, 10, 8}, 0, 18, 6, {2000, 5, 10, 6}},
      {{2000, 5, 10, 9}, 0, 18, 6, {2000, 5, 10, 12}},
      {{2000, 5, 10, 14}, 0, 18, 6, {2000, 5, 10, 12}},
      {{2000, 5, 10, 15}, 0, 18, 6, {2000, 5, 10, 18}},
      {{2000, 5, 10, 20}, 0, 18, 6, {2000, 5, 10, 18}},
      {{2000, 5, 10, 21}, 0, 18, 6, {2000, 5, 11, 0}},
      {{2000, 5, 10, 23}, 0, 18, 6, {2000, 5, 11, 0}},
      {{2000, 5, 10, 24}, 0, 18, 6, {2000, 5, 11, 0}},
      {{2000, 12, 31, 22}, 0, 18, 6, {2001, 1, 1, 0}},
      {{2004, 2, 28, 21}, 0, 18, 6, {2004, 2, 29, 0}},
      {{2003, 2, 28, 21}, 0, 18, 6, {2003, 3, 1, 0}},
      {{1900, 2, 28, 22}, 0, 18, 6, {1900, 3, 1, 0}},
      {{2000, 2, 28, 22}, 0, 18, 6, {2000, 2, 29, 0}},
      {{2001, 4, 30, 23}, 0, 18, 6, {2001, 5, 1, 0}},
      {{2001, 3, 31, 23}, 0, 18, 6, {2001, 4, 1, 0}},
      // Hour set 6, 18: hour 0 is -0.5 steps away and goes down to 18 of the day before.
      {{2001, 1, 1, 0}, 6, 18, 12, {2000, 12, 31, 18}},
      {{2004, 3, 1, 0}, 6, 18, 12, {2004, 2, 29, 18}},
      {{2003, 3, 1, 0}, 6, 18, 12, {2003, 2, 28, 18}},
      {{2001, 7, 9, 12}, 6, 18, 12, {2001, 7, 9, 18}},
      {{2001, 7, 9, 11}, 6, 18, 12, {2001, 7, 9, 6}},
      // Counting down: the upward carry still goes to hour1.
      {{2001, 7, 9, 2}, 18, 0, -6, {2001, 7, 9, 0}},
      {{2001, 7, 9, 22}, 18, 0, -6, {2001, 7, 10, 18}},
      // A wild hour overflows nothing.
      {{2001, 7, 9, 2147483647}, 0, 18, 6, {2001, 7, 10, 0}},
      {{2001, 7, 9, -2147483647 - 1}, 0, 18, 6, {2001, 7, 8, 18}},
  };
  for (const rounding_case& c : cases) {
    SCOPED_TRACE(describe(c.in) + " on grid " + std::to_string(c.hour1) + "/" + std::to_string(c.hour_step));
    const common::date_hour out = round_hour(c.in, c.hour1, c.hour2, c.hour_step);
    EXPECT_EQ(describe(out), describe(c.expected));
  }
}

}  // namespace

}  // namespace sitebins
