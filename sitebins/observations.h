// The observation loop: select the values of the time series, find the rank
// bin of each among the quantiles of its cell, and count them per hour.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "common/calendar.h"
#include "common/domain.h"
#include "common/free_record.h"
#include "common/hour_set.h"
#include "common/series_file.h"
#include "common/text_source.h"
#include "sitebins/parameters.h"
#include "sitebins/quantile_table.h"

namespace sitebins {

// Moves the hour to the nearest hour of the grid hour1 + k * hour_step (halves
// away from zero), carrying the date across day, month and year ends: upward
// to hour1 of the next day, downward to hour2 of the day before.
common::date_hour round_hour(common::date_hour time, std::int32_t hour1, std::int32_t hour2, std::int32_t hour_step);

// Where round_hour takes an hour: the grid hour, and whether the date moves
// to the next day, then to the day before (both only for a grid that runs
// outside the day at both ends).
struct hour_move {
  std::int32_t hour;
  bool next_day, previous_day;
};
hour_move move_to_grid(std::int32_t hour, std::int32_t hour1, std::int32_t hour2, std::int32_t hour_step);

// The date and hour of a move.
common::date_hour apply_move(const common::date_hour& time, const hour_move& move);

// The rank bin (1 to n + 1) of x among the ascending quantiles q: bin 1 below
// q[0], bin n + 1 at or above q[n - 1], ties going to the upper bin. 0 when
// the quantiles are missing (the first one's magnitude equals or exceeds that
// of miss). Quantiles in any order give the bin of a binary search; the run
// takes quantile_table::plain_rank_bin for the cells it knows to be sorted.
std::int32_t rank_bin(float x, std::span<const float> q, float miss);

// Adds 1 to the count of x's rank bin; false, counting nothing, when the
// quantiles are missing.
bool update_frequencies(std::span<float> counts, float x, std::span<const float> q, float miss);

// A value of infile that the run counts: its date and hour (after rounding),
// its rank bin and the value itself.
struct selected_value {
  std::int32_t year, month, day, hour;  // hour 0..23
  std::int32_t bin;                     // 1..100
  float value;
};

// How the reading of infile ended. A selected value whose cell has no
// quantiles stops it: that cell and the line of infile on which the value's
// record ends are kept. The counts, up to where the reading ended, tell a run
// without values from one with values (series_checks.h).
struct selection_outcome {
  bool quantiles_missing = false;
  std::int32_t missing_month = 0, missing_day = 0, missing_hour = 0;
  std::int64_t missing_line = 0;

  std::int64_t records_read = 0;  // records read whole, selected or not
  // The records read but not selected, by the first test each fails.
  std::int64_t outside_calendar = 0;  // a month or day that no table has
  std::int64_t outside_hours = 0;     // an hour (after rounding) outside the hour set
  std::int64_t outside_window = 0;    // a date outside the months year1/month1 to year2/month2
  std::int64_t missing_values = 0;    // a value whose magnitude reaches that of miss
  std::array<std::int64_t, 24> values_per_hour{};  // the selected values, by hour of the day
  // Selected values equal to one of their cell's quantiles: such a value
  // goes to the bin above, and many of them (rounded values) comb the histogram.
  std::int64_t tied_values = 0;
  common::time_series_lines lines;
};

// The selection of values by hour, date window and presence, with the keys
// it needs held by value, so that the hot loop keeps them in registers.
struct value_selection {
  explicit value_selection(const parameters& p, const common::hour_set& hours);

  // Whether the value of a record is selected; `time` is its date and hour
  // after rounding. A date outside the months and days of the tables is
  // refused like a bad record.
  bool selects(const common::date_hour& read, float value, common::date_hour& time) const {
    if (read.month < 1 || read.month > 12 || read.day < 1 || read.day > 31) return false;
    if (!moves_to_selected_hour(read, time)) return false;
    if (!common::in_month_window(time.year, time.month, year1, month1, year2, month2)) return false;
    return std::fabs(value) < std::fabs(miss);
  }

  // Whether the record's hour, rounded when l_round_hour is true, is in the
  // hour set; `time` is the record's date and hour after rounding.
  bool moves_to_selected_hour(const common::date_hour& read, common::date_hour& time) const {
    if (read.hour < 0 || read.hour > 23) {
      // Hours outside the day are rare: the general path.
      time = l_round_hour ? round_hour(read, hour1, hour2, hour_step) : read;
      return is_selected(time.hour);
    }
    const hour_choice& choice = hour_choices[static_cast<std::size_t>(read.hour)];
    if (!choice.selected) return false;
    const hour_move& move = choice.move;
    time = move.next_day || move.previous_day ? apply_move(read, move)
                                              : common::date_hour{read.year, read.month, read.day, move.hour};
    return true;
  }

  // Why selects() refused a record: the first of its tests that it fails.
  enum class refusal { calendar, hour, window, missing };
  refusal why_refused(const common::date_hour& read) const;

  bool is_selected(std::int32_t hour) const {
    return hour >= 0 && hour <= 23 && hour_selected[static_cast<std::size_t>(hour)];
  }

  // Where each hour of the day goes, and whether it is then selected: the
  // hour set is fixed for a run, so round_hour's grid hour and carry of the
  // hours 0 to 23 are worked out once, by move_to_grid itself.
  struct hour_choice {
    hour_move move;
    bool selected;
  };
  std::array<hour_choice, 24> hour_choices{};
  std::array<bool, 24> hour_selected{};
  bool l_round_hour;
  std::int32_t hour1, hour2, hour_step, year1, month1, year2, month2;
  float miss;
};

// The rank bin of x among the quantiles of the cell of `time`; 0 when they
// are missing.
inline std::int32_t cell_rank_bin(const quantile_table& table, const common::date_hour& time, float x, float miss) {
  const std::size_t cell = quantile_cell(time.month, time.day, time.hour);
  if (table.is_plain(cell) && std::isfinite(x)) return table.plain_rank_bin(cell, x);
  return rank_bin(x, std::span<const float>(table.cell_quantiles(cell), common::n_quantiles), miss);
}

// Whether x ties with one of its cell's quantiles: ties go to the bin above,
// so a tie is x equal to the quantile just below its bin.
inline bool ties_with_a_quantile(const quantile_table& table, const common::date_hour& time, float x, std::int32_t bin) {
  return bin > 1 && table.cell_quantiles(quantile_cell(time.month, time.day, time.hour))[bin - 2] == x;
}

// Adds a record that the selection refused to its count in `outcome`; off
// the hot path.
[[gnu::noinline]] void count_refused(const value_selection& selection, const common::date_hour& read,
                                     selection_outcome& outcome);

// Reads infile, selects and bins every value exactly as sitebins counts it,
// and hands each selected value, in file order, to on_value(const
// selected_value&). Memory stays flat in the size of infile. Throws run_error
// naming infile when it cannot be opened or read.
template <class OnValue>
selection_outcome for_each_selected_value(const parameters& p, const common::hour_set& hours, const quantile_table& table,
                                          OnValue&& on_value) {
  const value_selection selection(p, hours);
  common::text_source series(p.infile.trimmed(), "infile");
  common::date_hour read{};
  float value = 0.0f;
  selection_outcome outcome;
  for (;;) {
    const common::record_outcome read_outcome = common::read_time_series_record(series, read, value, outcome.lines);
    if (read_outcome == common::record_outcome::end) break;
    if (read_outcome == common::record_outcome::bad) continue;
    outcome.records_read += 1;
    common::date_hour time;
    if (!selection.selects(read, value, time)) {
      count_refused(selection, read, outcome);
      continue;
    }
    const std::int32_t bin = cell_rank_bin(table, time, value, selection.miss);
    if (bin == 0) {
      outcome.quantiles_missing = true;
      outcome.missing_month = time.month;
      outcome.missing_day = time.day;
      outcome.missing_hour = time.hour;
      outcome.missing_line = series.line_number();
      break;
    }
    outcome.values_per_hour[static_cast<std::size_t>(time.hour)] += 1;
    outcome.tied_values += ties_with_a_quantile(table, time, value, bin) ? 1 : 0;
    on_value(selected_value{time.year, time.month, time.day, time.hour, bin, value});
  }
  return outcome;
}

// The counts of one station per hour of the day: values, and values per rank
// bin (held as floats, the kind of the frequencies formed from them).
struct hour_counts {
  std::array<std::int32_t, 24> total_number{};
  std::int32_t total_number_pooled = 0;
  std::array<std::array<float, common::n_bins>, 24> bins{};  // bins[hour][bin - 1]
};

// Adds one selected value to the counts.
inline void count_value(hour_counts& counts, const selected_value& value) {
  const auto hour = static_cast<std::size_t>(value.hour);
  counts.total_number[hour] += 1;
  counts.total_number_pooled += 1;
  counts.bins[hour][static_cast<std::size_t>(value.bin - 1)] += 1.0f;
}

struct counted_values {
  hour_counts counts;
  selection_outcome selection;  // when quantiles were missing, the counts are those up to there
};

// Counts every selected value of infile per hour and rank bin.
counted_values count_values(const parameters& p, const common::hour_set& hours, const quantile_table& table);

}  // namespace sitebins
