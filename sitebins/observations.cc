#include "observations.h"

#include <array>
#include <cmath>
#include <string>

#include "calendar.h"
#include "free_record.h"
#include "text_source.h"

date_hour round_hour(date_hour time, std::int32_t hour1, std::int32_t hour2, std::int32_t hour_step) {
  const float k = std::round((static_cast<float>(time.hour) - static_cast<float>(hour1)) / static_cast<float>(hour_step));
  // 64 bits: a wild hour in the file must not overflow on its way to the grid.
  std::int64_t hour = hour1 + static_cast<std::int64_t>(hour_step) * static_cast<std::int64_t>(k);
  calendar_date date{time.year, time.month, time.day};
  if (hour > 23) {
    hour = hour1;
    date = next_day(date);
  }
  if (hour < 0) {
    hour = hour2;
    date = previous_day(date);
  }
  return {date.year, date.month, date.day, static_cast<std::int32_t>(hour)};
}

bool update_frequencies(std::span<float> counts, float x, std::span<const float> q, float miss) {
  const std::size_t n = q.size();
  // Only the first quantile is tested, and a NaN one does not count as missing.
  if (std::fabs(q[0]) >= std::fabs(miss)) return false;
  std::size_t bin;  // 1-based
  if (x < q[0]) {
    bin = 1;
  } else if (x >= q[n - 1]) {
    bin = n + 1;
  } else {
    // q(lo) <= x < q(hi), 1-based.
    std::size_t lo = 1;
    std::size_t hi = n;
    while (lo + 1 < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (x >= q[mid - 1]) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    bin = lo + 1;
  }
  counts[bin - 1] += 1.0f;
  return true;
}

namespace {

// A date that reaches outside the month and day extents of the tables is
// refused like a bad record.
bool is_table_date(std::int32_t month, std::int32_t day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }

}  // namespace

bool count_observations(const sitebins_parameters& p, sitebins_tables& tables) {
  for (auto& column : tables.freq) column.fill(0.0f);
  tables.total_number.fill(0);
  tables.total_number_pooled = 0;

  text_source series(p.infile.trimmed(), "infile");
  date_hour read{};
  float value = 0.0f;
  const std::array<value_ref, 5> items{ref(read.year), ref(read.month), ref(read.day), ref(read.hour), ref(value)};
  for (;;) {
    const record_outcome outcome = read_free_record(series, items);
    if (outcome == record_outcome::end) break;
    if (outcome == record_outcome::bad || !is_table_date(read.month, read.day)) continue;
    const date_hour time = p.l_round_hour ? round_hour(read, p.hour1, p.hour2, p.hour_step) : read;
    if (time.hour < 0 || time.hour > 23 || !tables.hour_selected[static_cast<std::size_t>(time.hour)]) continue;
    if (!in_month_window(time.year, time.month, p.year1, p.month1, p.year2, p.month2)) continue;
    if (!(std::fabs(value) < std::fabs(p.miss))) continue;

    tables.total_number[static_cast<std::size_t>(time.hour)] += 1;
    tables.total_number_pooled += 1;
    const std::span<const float> q(&tables.quantiles[quantile_offset(time.month, time.day, time.hour)], n_quantiles);
    if (!update_frequencies(tables.freq[static_cast<std::size_t>(time.hour)], value, q, p.miss)) return false;
  }
  return true;
}
