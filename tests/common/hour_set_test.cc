/*
 * Checks the list of hours that build_hour_set makes by stepping from hour1 towards hour2. One
 * table pins the members and their count, including empty sets and steps near the 32-bit limits;
 * the other pins the run_error text for a zero step and for a member outside 0 to max_hour.
 */
#include "common/hour_set.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "common/run_error.h"

namespace common {

namespace {

constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();

// Labels a table row in the trace, so a failure tells which set it came from.
std::string set_text(std::int32_t hour1, std::int32_t hour2, std::int32_t step, std::int32_t max_hour) {
  return std::to_string(hour1) + "/" + std::to_string(hour2) + "/" + std::to_string(step) + " up to " +
         std::to_string(max_hour);
}

// Both ends are included, and the direction follows from which end is larger. The loop steps once
// past last, so last must not be the largest or smallest 32-bit value.
std::vector<std::int32_t> range(std::int32_t first, std::int32_t last) {
  std::vector<std::int32_t> hours;
  for (std::int32_t h = first; first <= last ? h <= last : h >= last; h += first <= last ? 1 : -1) hours.push_back(h);
  return hours;
}

TEST(BuildHourSet, MembersInTheirOrder) {
  struct row {
    std::int32_t hour1, hour2, step, max_hour;
    std::vector<std::int32_t> expected;
  };
  // Limits apply to members, not to the arguments: 30/0/6 is empty and passes although 30 is above
  // 23. In 20/1/-6 the step after 2 would give -4, which lies past hour2.
  const row rows[] = {
      // hour1 hour2 step max   members
      {0, 18, 6, 23, {0, 6, 12, 18}},
      {0, 20, 6, 23, {0, 6, 12, 18}},  // stops before passing hour2
      {18, 0, -6, 23, {18, 12, 6, 0}},
      {20, 1, -6, 23, {20, 14, 8, 2}},
      {12, 12, 6, 23, {12}},
      {12, 12, -6, 23, {12}},
      {23, 0, 24, 23, {}},
      {18, 0, 6, 23, {}},  // hour2 behind hour1: empty
      {0, 18, -6, 23, {}},
      {0, 23, 1, 23, range(0, 23)},
      {0, 24, 6, 24, {0, 6, 12, 18, 24}},  // the pooled hour where it may be chosen
      {24, 24, 1, 24, {24}},
      {0, 24, 1, 24, range(0, 24)},  // the most members a set can hold
      {24, 0, -1, 24, range(24, 0)},
      {30, 0, 6, 23, {}},  // no member, so nothing out of range
      // A step beyond the 32-bit range stops the set instead of wrapping round.
      {23, int_max, int_max, 23, {23}},
      {0, int_min + 1, int_min, 23, {0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(set_text(r.hour1, r.hour2, r.step, r.max_hour));
    const hour_set set = build_hour_set(r.hour1, r.hour2, r.step, r.max_hour);
    EXPECT_EQ(std::vector<std::int32_t>(set.begin(), set.end()), r.expected);
    // The count is checked apart from the iterators, since both describe the length of the set.
    EXPECT_EQ(set.count, static_cast<std::int32_t>(r.expected.size()));
  }
}

TEST(BuildHourSet, StepZeroAndMembersOutOfRangeNameTheLimit) {
  struct row {
    std::int32_t hour1, hour2, step, max_hour;
    const char* message;
  };
  // The message names the first member out of range, not hour2: 0/30/1 up to 24 fails at 25. A
  // zero step is refused even where hour1 equals hour2. In the last row 0 plus the step lands
  // exactly on hour2, so it is a member and is reported.
  const row rows[] = {
      {0, 18, 0, 23, "hour_step must not be 0"},
      {12, 12, 0, 23, "hour_step must not be 0"},
      {0, 24, 6, 23, "hour 24 of the hour set (hour1 = 0, hour2 = 24, hour_step = 6) lies outside 0 to 23"},
      {-6, 12, 6, 23, "hour -6 of the hour set (hour1 = -6, hour2 = 12, hour_step = 6) lies outside 0 to 23"},
      {6, -6, -6, 23, "hour -6 of the hour set (hour1 = 6, hour2 = -6, hour_step = -6) lies outside 0 to 23"},
      {0, 30, 1, 24, "hour 25 of the hour set (hour1 = 0, hour2 = 30, hour_step = 1) lies outside 0 to 24"},
      {int_max, int_max, 1, 23,
       "hour 2147483647 of the hour set (hour1 = 2147483647, hour2 = 2147483647, hour_step = 1) lies outside 0 to 23"},
      {0, int_min, int_min, 23,
       "hour -2147483648 of the hour set (hour1 = 0, hour2 = -2147483648, hour_step = -2147483648) lies outside 0 to 23"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(set_text(r.hour1, r.hour2, r.step, r.max_hour));
    try {
      build_hour_set(r.hour1, r.hour2, r.step, r.max_hour);
      // Reached only when nothing was thrown; without it such a row would pass unnoticed.
      ADD_FAILURE() << "no run_error";
    } catch (const run_error& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
}

}  // namespace

}  // namespace common
