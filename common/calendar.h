// Calendar helpers for moving dates across day, month and year ends.
#pragma once

#include <cstdint>

namespace common {

// Gregorian leap year: divisible by 400, or by 4 and not by 100.
bool is_leap_year(std::int32_t year);

// Days of `month` (1..12) in `year`; 0 for a month outside 1..12.
std::int32_t days_in_month(std::int32_t year, std::int32_t month);

// Day 1..365 of a year without 29 February: the days of the months before
// `month` (1..12) plus `day`, so that 1 March is day 60 in every year. `day` is
// not checked against its month; a day beyond -365..365 gives 0, so that the
// sum never leaves the integer range and is never taken for a day of the year.
std::int32_t day_of_year(std::int32_t month, std::int32_t day);

// The date moved one day forward or back, across month and year ends; for
// month 1..12 and day 1..31 (a day past the month's end moves to the next month).
struct calendar_date {
  std::int32_t year, month, day;
};
calendar_date next_day(calendar_date date);
calendar_date previous_day(calendar_date date);

// A date and hour as time series records carry them.
struct date_hour {
  std::int32_t year, month, day, hour;
};

// True when the date is one of the calendar (month 1-12, a day of the month)
// and the hour one of the day (0-23).
bool is_valid_date_hour(const date_hour& time);

// True when year and month lie in the window of whole months from month1 of
// year1 to month2 of year2; the day plays no part.
inline bool in_month_window(std::int32_t year, std::int32_t month, std::int32_t year1, std::int32_t month1,
                            std::int32_t year2, std::int32_t month2) {
  const bool from_start = year > year1 || (year == year1 && month >= month1);
  const bool to_end = year < year2 || (year == year2 && month <= month2);
  return from_start && to_end;
}

}  // namespace common
