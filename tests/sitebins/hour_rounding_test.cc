#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

TEST(RoundHour, moves_to_the_nearest_grid_hour_and_carries_the_date) {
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

// The hours of the day are moved by a table worked out once per run; every
// hour, of the day or not, must end where round_hour takes it, and be
// selected exactly when that hour is in the hour set.
TEST(ValueSelection, moves_every_hour_as_round_hour_does) {
  struct grid {
    std::int32_t hour1, hour2, hour_step;
  };
  const grid grids[] = {
      {0, 18, 6}, {6, 18, 12}, {18, 0, -6}, {0, 23, 1}, {3, 21, 5}, {23, 0, -7},
      {12, 12, 1}, {5, 5, -24}, {0, 20, 6}, {2, 22, 10},
      {30, 0, 6},    // an empty hour set off the day: nothing is selected
      {-5, -20, 6},  // an empty hour set whose grid carries a day both ways
  };
  const common::date_hour dates[] = {{2000, 5, 10, 0}, {2000, 12, 31, 0}, {2001, 1, 1, 0},
                                     {2004, 2, 28, 0}, {2004, 2, 29, 0},  {1900, 2, 28, 0},
                                     {2001, 3, 1, 0},  {2001, 4, 30, 0},  {2001, 4, 31, 0}};
  std::vector<std::int32_t> hours_of_the_file;
  for (std::int32_t hour = -30; hour <= 60; ++hour) hours_of_the_file.push_back(hour);
  hours_of_the_file.insert(hours_of_the_file.end(), {2147483647, -2147483647 - 1});

  for (const grid& g : grids) {
    const common::hour_set hours = common::build_hour_set(g.hour1, g.hour2, g.hour_step, 23);
    for (const bool rounding : {true, false}) {
      parameters p;
      p.hour1 = g.hour1;
      p.hour2 = g.hour2;
      p.hour_step = g.hour_step;
      p.l_round_hour = rounding;
      const value_selection selection(p, hours);
      for (const common::date_hour& date : dates) {
        for (const std::int32_t hour : hours_of_the_file) {
          const common::date_hour read{date.year, date.month, date.day, hour};
          SCOPED_TRACE(describe(read) + " on grid " + std::to_string(g.hour1) + "/" + std::to_string(g.hour2) + "/" +
                       std::to_string(g.hour_step) + (rounding ? ", rounded" : ""));
          const common::date_hour expected = rounding ? round_hour(read, g.hour1, g.hour2, g.hour_step) : read;
          const bool in_set = std::find(hours.begin(), hours.end(), expected.hour) != hours.end();
          common::date_hour time{};
          ASSERT_EQ(selection.moves_to_selected_hour(read, time), in_set);
          if (in_set) {
            ASSERT_EQ(describe(time), describe(expected));
          }
        }
      }
    }
  }
}

}  // namespace

}  // namespace sitebins
