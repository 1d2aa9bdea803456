#include "sitechart/six_hourly.h"

#include <array>

#include "common/calendar.h"
#include "sitechart/chart_tables.h"

namespace sitechart {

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
