/*
 * Expands a start, an end and a signed step into a list of hours, stopping with an error at the
 * first hour out of range.
 */
#include "common/hour_set.h"

#include <string>

#include "common/run_error.h"

namespace common {

hour_set build_hour_set(std::int32_t hour1, std::int32_t hour2, std::int32_t hour_step, std::int32_t max_hour) {
  if (hour_step == 0) throw run_error("hour_step must not be 0");
  hour_set set;
  // 64-bit steps: hour1 and hour2 are whatever the group said.
  for (std::int64_t hour = hour1; hour_step > 0 ? hour <= hour2 : hour >= hour2; hour += hour_step) {
    // Checked before storing: with max_hour up to 24, at most 25 distinct hours reach the array.
    if (hour < 0 || hour > max_hour) {
      throw run_error("hour " + std::to_string(hour) + " of the hour set (hour1 = " + std::to_string(hour1) +
                      ", hour2 = " + std::to_string(hour2) + ", hour_step = " + std::to_string(hour_step) +
                      ") lies outside 0 to " + std::to_string(max_hour));
    }
    set.members[static_cast<std::size_t>(set.count++)] = static_cast<std::int32_t>(hour);
  }
  return set;
}

}  // namespace common
