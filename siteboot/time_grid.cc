#include "siteboot/time_grid.h"

#include <numeric>

namespace siteboot {

namespace {

// Days from 1 March of year 0 to the date (Hinnant's days_from_civil, shifted
// so that the years of the data model count up from 0); a day past the end of
// its month simply runs on into the next.
std::int64_t day_number(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era;
}

// The date of a day_number (Hinnant's civil_from_days, shifted the same way).
calendar_date date_of_day_number(std::int64_t number) {
  const std::int64_t era = (number >= 0 ? number : number - 146096) / 146097;
  const std::int64_t day_of_era = number - era * 146097;
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const std::int64_t day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  const std::int64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<std::int32_t>(year), static_cast<std::int32_t>(month), static_cast<std::int32_t>(day)};
}

std::int64_t floor_divide(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

}  // namespace

std::int32_t grid_step_hours(const common::hour_set& hours) {
  std::int32_t step = 24;
  for (const std::int32_t h : hours) step = std::gcd(step, h - hours.members[0]);
  return step;
}

std::array<std::uint8_t, 24> slots_of_hours(const common::hour_set& hours) {
  std::array<std::uint8_t, 24> slot{};
  for (std::int32_t i = 0; i < hours.count; ++i) {
    slot[static_cast<std::size_t>(hours.members[i])] = static_cast<std::uint8_t>(i);
  }
  return slot;
}

std::int64_t grid_position(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                           std::int32_t step_hours) {
  return floor_divide(day_number(year, month, day) * 24 + hour, step_hours);
}

calendar_date date_of_grid_position(std::int64_t position, std::int32_t step_hours) {
  // The members of the set lie whole steps from the first, so the grid's
  // place is at most the first member's hour past the day's start.
  return date_of_day_number(floor_divide(position * step_hours, 24));
}

}  // namespace siteboot
