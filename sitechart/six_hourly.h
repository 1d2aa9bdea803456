// Calendar days of a year without 29 February and the six-hourly slots
// (hours 0, 6, 12, 18) by which sitechart keeps its tables.
#pragma once

#include <cstdint>

#include "common/calendar.h"

namespace sitechart {

// Day 1..365 of a year without 29 February: the caller keeps month in 1..12
// and tests the result.
using common::day_of_year;

// Slot 1..4 of the hours 0, 6, 12, 18 (hour / 6 + 1, truncated); 24, the
// line pooled over hours, gives 5.
inline std::int32_t slot_of_hour(std::int32_t hour) { return hour / 6 + 1; }

// Moves a date and hour to the nearest six-hourly slot: hours 0..2 to 0,
// 3..8 to 6, 9..14 to 12, 15..20 to 18, and 21..23 to 0 of the next day,
// the date carried across month and year ends. Expects month 1..12.
common::date_hour round_6h(common::date_hour when);

}  // namespace sitechart
