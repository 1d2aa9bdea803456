// The time of a selected value as a place on the hour grid, so that values
// in any file order can be put back into time order and the steps between
// neighbours counted through gaps.
#pragma once

#include <array>
#include <cstdint>

#include "common/hour_set.h"

namespace siteboot {

// The hours of one step of the hour grid: the largest step that reaches every
// member of the hour set from every other, on this day and the next (6 for
// 0, 6, 12, 18 and for 6, 12, 18; 1 for 0 ... 23; 24 for one hour a day).
std::int32_t grid_step_hours(const common::hour_set& hours);

// Each hour of the day's place in the hour set (0 for hours outside it): the
// slot of a value in the station's series.
std::array<std::uint8_t, 24> slots_of_hours(const common::hour_set& hours);

// The place of a date and hour on a grid of `step_hours` hours: the steps
// since a fixed origin, by the proleptic Gregorian calendar. Two values of the
// hour set are (difference) steps apart.
std::int64_t grid_position(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                           std::int32_t step_hours);

struct calendar_date {
  std::int32_t year, month, day;
};

// The date of a place on a grid of `step_hours` hours (a member of a set
// whose members are whole steps apart, as grid_step_hours gives).
calendar_date date_of_grid_position(std::int64_t position, std::int32_t step_hours);

}  // namespace siteboot
