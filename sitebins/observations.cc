#include "sitebins/observations.h"

#include <array>
#include <cmath>
#include <string>


namespace sitebins {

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

common::date_hour round_hour(common::date_hour time, std::int32_t hour1, std::int32_t hour2, std::int32_t hour_step) {
  const float steps = (static_cast<float>(time.hour) - static_cast<float>(hour1)) / static_cast<float>(hour_step);
  // 64 bits: a wild hour in the file must not overflow on its way to the grid.
  std::int64_t hour = hour1 + static_cast<std::int64_t>(hour_step) * round_half_away(steps);
  common::calendar_date date{time.year, time.month, time.day};
  if (hour > 23) {
    hour = hour1;
    date = common::next_day(date);
  }
  if (hour < 0) {
    hour = hour2;
    date = common::previous_day(date);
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

std::int32_t rank_bin(float x, std::span<const float> q, float miss, bool q_sorted) {
  const std::size_t n = q.size();
  // Only the first quantile is tested, and a NaN one does not count as missing.
  if (std::fabs(q[0]) >= std::fabs(miss)) return 0;
  std::size_t bin;
  if (x < q[0]) {
    bin = 1;
  } else if (x >= q[n - 1]) {
    bin = n + 1;
  } else if (q_sorted && x == x) {
    bin = counted_bin(x, q);
  } else {
    bin = searched_bin(x, q);
  }
  return static_cast<std::int32_t>(bin);
}

bool update_frequencies(std::span<float> counts, float x, std::span<const float> q, float miss, bool q_sorted) {
  const std::int32_t bin = rank_bin(x, q, miss, q_sorted);
  if (bin == 0) return false;
  counts[static_cast<std::size_t>(bin - 1)] += 1.0f;
  return true;
}

bool is_sorted_without_nan(std::span<const float> q) {
  for (std::size_t k = 0; k < q.size(); ++k) {
    if (std::isnan(q[k]) || (k > 0 && q[k - 1] > q[k])) return false;
  }
  return true;
}

value_selection::value_selection(const parameters& p, const common::hour_set& hours)
    : l_round_hour(p.l_round_hour),
      hour1(p.hour1),
      hour2(p.hour2),
      hour_step(p.hour_step),
      year1(p.year1),
      month1(p.month1),
      year2(p.year2),
      month2(p.month2),
      miss(p.miss) {
  for (const std::int32_t h : hours) hour_selected[static_cast<std::size_t>(h)] = true;
}

std::int32_t cell_rank_bin(quantile_table& table, const common::date_hour& time, float x, float miss) {
  const std::size_t cell = quantile_cell(time.month, time.day, time.hour);
  const std::span<const float> q = table.cell_quantiles(cell);
  cell_order& order = table.order[cell];
  if (order == cell_order::unknown) order = is_sorted_without_nan(q) ? cell_order::sorted : cell_order::unsorted;
  return rank_bin(x, q, miss, order == cell_order::sorted);
}

counted_values count_values(const parameters& p, const common::hour_set& hours, quantile_table& table) {
  counted_values counted;
  counted.selection =
      for_each_selected_value(p, hours, table, [&](const selected_value& value) { count_value(counted.counts, value); });
  return counted;
}

}  // namespace sitebins
