#include "sitechart/six_hourly.h"

#include <array>

#include "common/calendar.h"
#include "sitechart/chart_tables.h"

namespace sitechart {

namespace {

// Days of a non-leap year before each month.
constexpr std::array<std::int32_t, 12> days_before{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

}  // namespace

std::int32_t day_of_year(std::int32_t month, std::int32_t day) {
  // A day this far outside its month gives a day of the year outside 1..365
  // either way; the sum alone could pass the integer range.
  if (day < -days_per_year || day > days_per_year) return 0;
  return days_before[static_cast<std::size_t>(month - 1)] + day;
}

common::date_hour round_6h(common::date_hour when) {
  common::date_hour rounded = when;
  // 64 bits: an hour near the top of the integer range must not overflow.
  rounded.hour = static_cast<std::int32_t>((std::int64_t{when.hour} + 3) / 6 * 6);
  if (when.hour > 20) {
    // Late evening belongs to midnight of the next day; the month length is
    // that of the record's own year, so 28 February 2004 at 21 becomes 29 February.
    const common::calendar_date next = common::next_day({when.year, when.month, when.day});
    rounded = {next.year, next.month, next.day, 0};
  }
  return rounded;
}

}  // namespace sitechart
