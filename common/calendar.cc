#include "common/calendar.h"

#include <array>
#include <limits>

namespace common {

bool is_leap_year(std::int32_t year) {
  return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

std::int32_t days_in_month(std::int32_t year, std::int32_t month) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      return 31;
    case 4: case 6: case 9: case 11:
      return 30;
    case 2:
      return is_leap_year(year) ? 29 : 28;
    default:
      return 0;
  }
}

bool is_valid_date_hour(const date_hour& time) {
  return time.month >= 1 && time.month <= 12 && time.day >= 1 && time.day <= days_in_month(time.year, time.month) &&
         time.hour >= 0 && time.hour <= 23;
}

std::int32_t day_of_year(std::int32_t month, std::int32_t day) {
  constexpr std::int32_t days_per_year = 365;
  // Days of a year without 29 February before each month.
  constexpr std::array<std::int32_t, 12> days_before{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (day < -days_per_year || day > days_per_year) return 0;
  return days_before[static_cast<std::size_t>(month - 1)] + day;
}

// The month lengths are those of the date's own year: the carry never needs
// another year's February, since a year changes only across December. The
// day is compared before it moves, so no value of the integer range wraps.
calendar_date next_day(calendar_date date) {
  if (date.day < days_in_month(date.year, date.month)) return {date.year, date.month, date.day + 1};
  if (date.month < 12) return {date.year, date.month + 1, 1};
  const bool last_year = date.year == std::numeric_limits<std::int32_t>::max();
  return {last_year ? date.year : date.year + 1, 1, 1};
}

calendar_date previous_day(calendar_date date) {
  if (date.day != 1) return {date.year, date.month, date.day - 1};
  if (date.month != 1) return {date.year, date.month - 1, days_in_month(date.year, date.month - 1)};
  const bool first_year = date.year == std::numeric_limits<std::int32_t>::min();
  return {first_year ? date.year : date.year - 1, 12, 31};
}

}  // namespace common
