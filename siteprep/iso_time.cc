/*
 * Converts between calendar dates, ISO 8601 text and whole hours counted from 1970 in UTC. The
 * calendar part is integer arithmetic over 400-year eras of 146097 days, with divisions rounded
 * down so that times before 1970 work too. The text reader moves one position through the string,
 * checks the ranges of the local time, subtracts the offset, and only then tests for a whole hour
 * and the allowed years.
 */
#include "siteprep/iso_time.h"

#include <cstdio>

namespace siteprep {

// Howard Hinnant's days_from_civil: March-based years make the leap day the
// last day of its year, so no month table is needed.
std::int64_t days_from_civil(std::int32_t year, std::int32_t month, std::int32_t day) {
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  // Integer division truncates towards zero, so a negative year is lowered by 399 first: -1 gives
  // era -1 and year_of_era 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  // Months count from March = 0 to February = 11, and (153 * m + 2) / 5 is the days before month
  // m: April, m = 1, gives 31.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

std::int64_t hour_count(const common::date_hour& time) {
  return days_from_civil(time.year, time.month, time.day) * 24 + time.hour;
}

common::date_hour date_hour_of(std::int64_t hours) {
  // Rounded down, so that the hour stays within 0 to 23 before 1970: -1 gives day -1 and hour 23.
  std::int64_t days = hours >= 0 ? hours / 24 : (hours - 23) / 24;
  const std::int32_t hour = static_cast<std::int32_t>(hours - days * 24);
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  // The terms take out the leap days so that dividing by 365 works: the era's last day, 146096,
  // gives 145999 / 365 = 399, not 400.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<std::int32_t>(day_of_year - (153 * month_index + 2) / 5 + 1);
  const auto month = static_cast<std::int32_t>(month_index < 10 ? month_index + 3 : month_index - 9);
  const auto year = static_cast<std::int32_t>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day, hour};
}

bool is_series_hour(std::int64_t hours) {
  return hours >= hour_count({1, 1, 1, 0}) && hours <= hour_count({9999, 12, 31, 23});
}

namespace {

// Reads exactly `digits` decimal digits at `pos`.
bool read_digits(std::string_view text, std::size_t& pos, int digits, std::int32_t& value) {
  if (pos + static_cast<std::size_t>(digits) > text.size()) return false;
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[pos + static_cast<std::size_t>(i)];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += static_cast<std::size_t>(digits);
  return true;
}

bool at(std::string_view text, std::size_t pos, char c) { return pos < text.size() && text[pos] == c; }

}  // namespace

time_reading read_iso_time(std::string_view text, std::int32_t date_hour) {
  constexpr const char* unreadable = "cannot be read as an ISO 8601 date or date-time";
  std::size_t pos = 0;
  common::date_hour time{0, 0, 0, date_hour};
  if (!read_digits(text, pos, 4, time.year) || !at(text, pos++, '-') || !read_digits(text, pos, 2, time.month) ||
      !at(text, pos++, '-') || !read_digits(text, pos, 2, time.day)) {
    return {0, unreadable};
  }
  std::int32_t minute = 0;
  std::int32_t second = 0;
  bool fraction = false;
  if (at(text, pos, 'T') || at(text, pos, ' ')) {
    ++pos;
    if (!read_digits(text, pos, 2, time.hour)) return {0, unreadable};
    if (at(text, pos, ':')) {
      ++pos;
      if (!read_digits(text, pos, 2, minute)) return {0, unreadable};
      if (at(text, pos, ':')) {
        ++pos;
        if (!read_digits(text, pos, 2, second)) return {0, unreadable};
        if (at(text, pos, '.') || at(text, pos, ',')) {
          ++pos;
          const std::size_t first = pos;
          while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // The digits' value is not needed, only whether one is not zero: "06:00:00.000" passes
            // and "06:00:00.5" is refused below.
            fraction = fraction || text[pos] != '0';
            ++pos;
          }
          if (pos == first) return {0, unreadable};
        }
      }
    }
  }
  std::int32_t offset_minutes = 0;
  if (at(text, pos, 'Z')) {
    ++pos;
  } else if (at(text, pos, '+') || at(text, pos, '-')) {
    const int sign = text[pos++] == '-' ? -1 : 1;
    std::int32_t offset_hour = 0;
    std::int32_t offset_minute = 0;
    if (!read_digits(text, pos, 2, offset_hour)) return {0, unreadable};
    if (at(text, pos, ':')) ++pos;
    if (pos < text.size() && !read_digits(text, pos, 2, offset_minute)) return {0, unreadable};
    if (offset_hour > 23 || offset_minute > 59) return {0, "has an offset from UTC outside -23:59 to +23:59"};
    offset_minutes = sign * (offset_hour * 60 + offset_minute);
  }
  if (pos != text.size()) return {0, unreadable};
  if (time.hour > 23 || minute > 59 || second > 59 || !common::is_valid_date_hour(time)) {
    return {0, "is not a date of the calendar (month 1-12, a day of the month, hour 0-23)"};
  }
  // Local time = UTC + offset.
  const std::int64_t utc_minutes = hour_count(time) * 60 + minute - offset_minutes;
  // Tested after the offset is applied, since a half-hour zone can still meet a whole hour:
  // 06:30+05:30 is 01:00 UTC, while 06:00+05:30 is 00:30 UTC and refused.
  if (second != 0 || fraction || utc_minutes % 60 != 0) {
    return {0, "is not on a whole hour of UTC (a series holds one value per hour)"};
  }
  // The offset can move a valid local date out of range: 0001-01-01T00+01:00 falls in year 0.
  if (!is_series_hour(utc_minutes / 60)) return {0, "is outside the years 1 to 9999 in UTC"};
  return {utc_minutes / 60, nullptr};
}

// The view points into the caller's buffer, so it holds only as long as that buffer lives and is
// not written again.
std::string_view format_hour(std::int64_t hours, char (&buffer)[32]) {
  const common::date_hour t = date_hour_of(hours);
  const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d UTC", t.year, t.month, t.day, t.hour);
  return {buffer, n > 0 ? static_cast<std::size_t>(n) : 0};
}

}  // namespace siteprep
