#include "calendar.h"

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

// The month lengths are those of the date's own year: the carry never needs
// another year's February, since a year changes only across December.
calendar_date next_day(calendar_date date) {
  calendar_date next{date.year, date.month, date.day + 1};
  if (next.day > days_in_month(date.year, next.month)) {
    next.day = 1;
    next.month += 1;
    if (next.month > 12) {
      next.month = 1;
      next.year = date.year + 1;
    }
  }
  return next;
}

calendar_date previous_day(calendar_date date) {
  calendar_date previous{date.year, date.month, date.day - 1};
  if (previous.day == 0) {
    previous.month -= 1;
    if (previous.month == 0) {
      previous.month = 12;
      previous.year = date.year - 1;
    }
    previous.day = days_in_month(date.year, previous.month);
  }
  return previous;
}
