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

hour_move move_to_grid(std::int32_t hour, std::int32_t hour1, std::int32_t hour2, std::int32_t hour_step) {
  const float steps = (static_cast<float>(hour) - static_cast<float>(hour1)) / static_cast<float>(hour_step);
  // 64 bits: a wild hour in the file must not overflow on its way to the grid.
  std::int64_t grid_hour = hour1 + static_cast<std::int64_t>(hour_step) * round_half_away(steps);
  hour_move move{0, false, false};
  if (grid_hour > 23) {
    grid_hour = hour1;
    move.next_day = true;
  }
  if (grid_hour < 0) {
    grid_hour = hour2;
    move.previous_day = true;
  }
  move.hour = static_cast<std::int32_t>(grid_hour);
  return move;
}

common::date_hour apply_move(const common::date_hour& time, const hour_move& move) {
  common::calendar_date date{time.year, time.month, time.day};
  if (move.next_day) date = common::next_day(date);
  if (move.previous_day) date = common::previous_day(date);
  return {date.year, date.month, date.day, move.hour};
}

common::date_hour round_hour(common::date_hour time, std::int32_t hour1, std::int32_t hour2, std::int32_t hour_step) {
  return apply_move(time, move_to_grid(time.hour, hour1, hour2, hour_step));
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

}  // namespace

std::int32_t rank_bin(float x, std::span<const float> q, float miss) {
  const std::size_t n = q.size();
  // Only the first quantile is tested, and a NaN one does not count as missing.
  if (std::fabs(q[0]) >= std::fabs(miss)) return 0;
  std::size_t bin;
  if (x < q[0]) {
    bin = 1;
  } else if (x >= q[n - 1]) {
    bin = n + 1;
  } else {
    bin = searched_bin(x, q);
  }
  return static_cast<std::int32_t>(bin);
}

bool update_frequencies(std::span<float> counts, float x, std::span<const float> q, float miss) {
  const std::int32_t bin = rank_bin(x, q, miss);
  if (bin == 0) return false;
  counts[static_cast<std::size_t>(bin - 1)] += 1.0f;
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
  for (std::int32_t hour = 0; hour < 24; ++hour) {
    hour_choice& choice = hour_choices[static_cast<std::size_t>(hour)];
    choice.move = l_round_hour ? move_to_grid(hour, hour1, hour2, hour_step) : hour_move{hour, false, false};
    choice.selected = is_selected(choice.move.hour);
  }
}

value_selection::refusal value_selection::why_refused(const common::date_hour& read) const {
  if (read.month < 1 || read.month > 12 || read.day < 1 || read.day > 31) return refusal::calendar;
  common::date_hour time;
  if (!moves_to_selected_hour(read, time)) return refusal::hour;
  if (!common::in_month_window(time.year, time.month, year1, month1, year2, month2)) return refusal::window;
  return refusal::missing;  // the one test left
}

void count_refused(const value_selection& selection, const common::date_hour& read, selection_outcome& outcome) {
  switch (selection.why_refused(read)) {
    case value_selection::refusal::calendar: outcome.outside_calendar += 1; return;
    case value_selection::refusal::hour: outcome.outside_hours += 1; return;
    case value_selection::refusal::window: outcome.outside_window += 1; return;
    case value_selection::refusal::missing: outcome.missing_values += 1; return;
  }
}

counted_values count_values(const parameters& p, const common::hour_set& hours, const quantile_table& table) {
  counted_values counted;
  counted.selection =
      for_each_selected_value(p, hours, table, [&](const selected_value& value) { count_value(counted.counts, value); });
  return counted;
}

}  // namespace sitebins
