#include "observations.h"

#include <array>
#include <cmath>
#include <string>

#include "calendar.h"
#include "free_record.h"
#include "input_records.h"
#include "text_source.h"

namespace {

// round() of a float known to lie well inside the 64-bit range (a quotient of
// 32-bit hours), without a library call: halves go away from zero.
std::int64_t round_half_away(float x) {
  const auto whole = static_cast<std::int64_t>(x);  // toward zero
  const float rest = x - static_cast<float>(whole);  // exact
  if (rest >= 0.5f) return whole + 1;
  if (rest <= -0.5f) return whole - 1;
  return whole;
}

}  // namespace

date_hour round_hour(date_hour time, std::int32_t hour1, std::int32_t hour2, std::int32_t hour_step) {
  const float steps = (static_cast<float>(time.hour) - static_cast<float>(hour1)) / static_cast<float>(hour_step);
  // 64 bits: a wild hour in the file must not overflow on its way to the grid.
  std::int64_t hour = hour1 + static_cast<std::int64_t>(hour_step) * round_half_away(steps);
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

namespace {

// The bin by binary search with lo = 1 and hi = n, keeping q(lo) <= x < q(hi).
std::size_t searched_bin(float x, std::span<const float> q) {
  std::size_t lo = 1;
  std::size_t hi = q.size();
  // Written so that the compiler picks without branching: values fall
  // anywhere, and mispredicted branches would cost more than the search.
  while (lo + 1 < hi) {
    const std::size_t mid = (lo + hi) / 2;
    const bool at_or_above = x >= q[mid - 1];
    lo = at_or_above ? mid : lo;
    hi = at_or_above ? hi : mid;
  }
  return lo + 1;
}

// For non-decreasing q the search ends at the last quantile at or below x,
// so the bin is one more than their count. Counted in blocks of a fixed
// length, which the compiler turns into vector compares: no branch depends
// on the data, and the loads do not wait on one another.
std::size_t counted_bin(float x, std::span<const float> q) {
  constexpr std::size_t block = 32;
  std::size_t at_or_below = 0;
  std::size_t k = 0;
  for (; k + block <= q.size(); k += block) {
    std::int32_t in_block = 0;
    for (std::size_t j = 0; j < block; ++j) in_block += q[k + j] <= x ? 1 : 0;
    at_or_below += static_cast<std::size_t>(in_block);
  }
  for (; k < q.size(); ++k) at_or_below += q[k] <= x ? 1 : 0;
  return at_or_below + 1;
}

}  // namespace

bool update_frequencies(std::span<float> counts, float x, std::span<const float> q, float miss, bool q_sorted) {
  const std::size_t n = q.size();
  // Only the first quantile is tested, and a NaN one does not count as missing.
  if (std::fabs(q[0]) >= std::fabs(miss)) return false;
  std::size_t bin;  // 1-based
  if (x < q[0]) {
    bin = 1;
  } else if (x >= q[n - 1]) {
    bin = n + 1;
  } else if (q_sorted && x == x) {
    bin = counted_bin(x, q);
  } else {
    bin = searched_bin(x, q);
  }
  counts[bin - 1] += 1.0f;
  return true;
}

bool is_sorted_without_nan(std::span<const float> q) {
  for (std::size_t k = 0; k < q.size(); ++k) {
    if (std::isnan(q[k]) || (k > 0 && q[k - 1] > q[k])) return false;
  }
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
  const std::array<value_ref, 5> items = time_series_items(read, value);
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
    const std::size_t cell = quantile_cell(time.month, time.day, time.hour);
    const std::span<const float> q(&tables.quantiles[cell * n_quantiles], n_quantiles);
    cell_order& order = tables.quantiles_order[cell];
    if (order == cell_order::unknown) order = is_sorted_without_nan(q) ? cell_order::sorted : cell_order::unsorted;
    const bool sorted = order == cell_order::sorted;
    if (!update_frequencies(tables.freq[static_cast<std::size_t>(time.hour)], value, q, p.miss, sorted)) return false;
  }
  return true;
}
