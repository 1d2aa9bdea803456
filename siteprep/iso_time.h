// Times of the input tables as hours on one count, and ISO 8601 dates and
// date-times read into it: series are put in time order and duplicates found
// on that count, whatever the zone a table was written in.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/calendar.h"

namespace siteprep {

// Days from 1 January 1970 in the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int32_t year, std::int32_t month, std::int32_t day);

// Hours from 1 January 1970, 00 UTC, and back.
std::int64_t hour_count(const common::date_hour& time);
common::date_hour date_hour_of(std::int64_t hours);

// Whether an hour count falls in the years 1 to 9999, those a series file holds.
bool is_series_hour(std::int64_t hours);

// The outcome of reading a time: the hour count, or what is wrong with it.
struct time_reading {
  std::int64_t hours = 0;
  const char* problem = nullptr;  // null when the time was read
};

// Reads "2012-01-01", "2012-01-01T06", "2012-01-01T06:00", "2012-01-01 06:00:00"
// (seconds may carry a fraction), each optionally followed by "Z" or an offset
// "+01:00", "-0330", "+01"; a time with an offset is converted to UTC, one
// without is UTC. A date alone gets `date_hour` (0..23). The time must fall
// on a whole hour in UTC, of the years 1 to 9999: the series hold one value
// per hour and write the year in four digits.
time_reading read_iso_time(std::string_view text, std::int32_t date_hour);

// "2012-01-01 06 UTC": a time for summaries and messages.
std::string_view format_hour(std::int64_t hours, char (&buffer)[32]);

}  // namespace siteprep
