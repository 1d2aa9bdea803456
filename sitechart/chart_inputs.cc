/*
 * Fills day-and-slot tables from record files whose contents may be out of range. Each loader
 * reuses one record as the reader's target and stores a record once its hour, and its date where
 * it has one, has passed the checks. The checks have to come before the store, because the index
 * functions compute a position without testing it. The series is loaded first when ties are
 * wanted, since load_quantiles compares each stored cell with the series' values of that day and
 * slot.
 */
#include "sitechart/chart_inputs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "common/free_record.h"
#include "common/input_records.h"
#include "sitechart/six_hourly.h"

namespace sitechart {

namespace {

bool is_29_february(std::int32_t month, std::int32_t day) { return month == 2 && day == 29; }

bool is_valid_month(std::int32_t month) { return month >= 1 && month <= 12; }

bool is_valid_day_of_year(std::int32_t day) { return day >= 1 && day <= days_per_year; }

}  // namespace

time_series load_time_series(common::text_source& source, const parameters& params, series_reading& reading) {
  time_series series = missing_time_series(params.nyears, params.miss);
  common::date_hour when{};
  float value = 0.0f;

  const auto store = [&] {
    // A month outside the calendar has no length to carry across and no day
    // of the year; such a record is refused before it is rounded.
    if (!is_valid_month(when.month)) return;
    // Rounding comes before the window and leap day tests, so these judge the cell where the value
    // lands: one carried over a month's end counts for the later month.
    const common::date_hour cell = params.l_round_6h ? round_6h(when) : when;
    if (!common::in_month_window(cell.year, cell.month, params.year1, params.month1, params.year2, params.month2) ||
        is_29_february(cell.month, cell.day)) {
      return;
    }

    // Widened to 64 bits so that the subtraction cannot overflow on an extreme year. With year1 =
    // 1990, a record of 1992 gets index 3.
    const std::int64_t year_index = std::int64_t{cell.year} - params.year1 + 1;
    const std::int32_t day = day_of_year(cell.month, cell.day);
    // The window test alone does not protect the vector: years() is clamped to max_years, so the
    // index is checked against what was really allocated.
    if (year_index < 1 || year_index > series.years() || !is_valid_day_of_year(day) || cell.hour < 0 ||
        cell.hour > 23) {
      return;
    }
    // With 30 years, index 2 on day 3 of slot 2 goes to 1 + 30 * (2 + 365) = 11011.
    series.f[series.index(static_cast<std::int32_t>(year_index), day, slot_of_hour(cell.hour))] = value;
  };
  for (;;) {
    const common::record_outcome outcome = common::read_time_series_record(source, when, value, reading.lines);
    if (outcome == common::record_outcome::end) break;
    // A bad record is not counted in records_read, so a count of 0 tells the caller that nothing
    // was readable.
    if (outcome == common::record_outcome::bad) continue;
    reading.records_read += 1;
    store();
  }
  return series;
}

// Missing is judged by magnitude: a value at or beyond |miss|, of either sign, is not counted, and
// neither is a NaN.
std::int64_t present_values(const time_series& series, float miss) {
  return std::count_if(series.f.begin(), series.f.end(), [&](float v) { return std::fabs(v) < std::fabs(miss); });
}

namespace {

// The values of one day and slot equal to one of its quantiles.
std::int64_t count_tied_values(std::span<const float> values, std::span<const float> quantiles, float miss) {
  std::int64_t tied = 0;
  for (const float v : values) {
    // Without this skip, a missing value would count as tied whenever a quantile also holds miss.
    if (std::fabs(v) >= std::fabs(miss)) continue;
    // Equality is exact, and a value that matches several equal quantiles still counts once.
    tied += std::find(quantiles.begin(), quantiles.end(), v) != quantiles.end() ? 1 : 0;
  }
  return tied;
}

}  // namespace

loaded_quantiles load_quantiles(common::text_source& source, const parameters& params,
                                const common::station_fields& station, const time_series* series) {
  loaded_quantiles loaded;
  loaded.table.quant.fill(params.miss);
  loaded.station = station;
  common::quantile_values record;
  const std::array<common::value_ref, 105> items =
      common::quantile_items(loaded.station, params.l_code_in_char, record);

  common::for_each_record(source, items, [&] {
    ++loaded.records_read;
    const auto& [month, day, hour, quantiles] = record;
    // The sign needs its own test because -6 % 6 is also 0. The month is checked before
    // day_of_year uses it.
    if (hour % 6 != 0 || hour < 0 || hour > 18 || !is_valid_month(month) || is_29_february(month, day)) return;
    const std::int32_t doy = day_of_year(month, day);
    if (!is_valid_day_of_year(doy)) return;
    const std::size_t first = quantile_table::offset(doy, slot_of_hour(hour));
    for (std::size_t i = 0; i < plotted_quantiles.size(); ++i) {
      // Quantile numbers start at 1 and the record's array at 0: position 2 holds quantile 25,
      // read from element 24.
      loaded.table.quant[first + i] = quantiles[static_cast<std::size_t>(plotted_quantiles[i] - 1)];
    }
    if (series != nullptr) {
      const std::int32_t slot = slot_of_hour(hour);
      // Assigned rather than added, so a repeated record for a cell replaces its count along with
      // its quantiles. Day 1 of slot 2 is element 365.
      loaded.tied_values[static_cast<std::size_t>((doy - 1) + days_per_year * (slot - 1))] =
          count_tied_values(series->years_of(doy, slot), quantiles, params.miss);
    }
  });
  return loaded;
}

loaded_rank_histograms load_rank_histograms(common::text_source& source, const parameters& params,
                                            const common::station_fields& station) {
  loaded_rank_histograms loaded{missing_rank_histograms(params.miss), station};
  rank_histograms& histograms = loaded.histograms;
  common::rank_histogram_values line;
  const std::array<common::value_ref, 107> items =
      common::rank_histogram_items(loaded.station, params.l_code_in_char, line);

  common::for_each_record(source, items, [&] {
    // Hour 24 is accepted here, unlike in the other loaders, because it is the pooled line and
    // goes to slot 5.
    if (line.hour % 6 != 0 || line.hour < 0 || line.hour > 24) return;
    const std::int32_t slot = slot_of_hour(line.hour);
    histograms.msd[static_cast<std::size_t>(slot - 1)] = line.msd;
    histograms.pval[static_cast<std::size_t>(slot - 1)] = line.p_value;
    std::copy(line.freq.begin(), line.freq.end(), histograms.hist.begin() + rank_histograms::offset(slot));
  });
  return loaded;
}

}  // namespace sitechart
