// Calendar days of a year without 29 February and the six-hourly slots
// (hours 0, 6, 12, 18) by which sitechart keeps its tables.
#pragma once

#include <cstdint>

#include "common/calendar.h"

namespace sitechart {

// Day 1..365 of a year without 29 February; 1 March is day 60 in every year.
// Checks only that the sum stays in range (0 for a day beyond -365..365): the
// caller keeps month in 1..12 and tests the result.
std::int32_t day_of_year(std::int32_t month, std::int32_t day);

// Slot 1..4 of the hours 0, 6, 12, 18 (hour / 6 + 1, truncated); 24, the
// line pooled over hours, gives 5.
inline std::int32_t slot_of_hour(std::int32_t hour) { return hour / 6 + 1; }

// Moves a date and hour to the nearest six-hourly slot: hours 0..2 to 0,
// 3..8 to 6, 9..14 to 12, 15..20 to 18, and 21..23 to 0 of the next day,
// the date carried across month and year ends. Expects month 1..12.
common::date_hour round_6h(common::date_hour when);

}  // namespace sitechart
