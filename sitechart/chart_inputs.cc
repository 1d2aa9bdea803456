#include "chart_inputs.h"

#include <algorithm>
#include <array>

#include "free_record.h"
#include "six_hourly.h"

namespace {

bool is_29_february(std::int32_t month, std::int32_t day) { return month == 2 && day == 29; }

bool is_valid_month(std::int32_t month) { return month >= 1 && month <= 12; }

bool is_valid_day_of_year(std::int32_t day) { return day >= 1 && day <= days_per_year; }

}  // namespace

void load_time_series(text_source& source, const chart_params& params, chart_tables& tables) {
  tables.f.fill(params.miss);
  date_hour when{};
  float value = 0.0f;
  const std::array<value_ref, 5> items{ref(when.year), ref(when.month), ref(when.day), ref(when.hour), ref(value)};

  for (;;) {
    const record_outcome outcome = read_free_record(source, items);
    if (outcome == record_outcome::end) break;
    if (outcome == record_outcome::bad) continue;
    // A month outside the calendar has no length to carry across and no day
    // of the year; such a record is refused before it is rounded.
    if (!is_valid_month(when.month)) continue;
    const date_hour cell = params.l_round_6h ? round_6h(when) : when;
    if (!in_month_window(cell.year, cell.month, params.year1, params.month1, params.year2, params.month2) ||
        is_29_february(cell.month, cell.day)) {
      continue;
    }

    const std::int64_t year_index = std::int64_t{cell.year} - params.year1 + 1;
    const std::int32_t day = day_of_year(cell.month, cell.day);
    if (year_index < 1 || year_index > year_capacity || !is_valid_day_of_year(day) || cell.hour < 0 || cell.hour > 23) {
      continue;
    }
    tables.f[f_index(static_cast<std::int32_t>(year_index), day, slot_of_hour(cell.hour))] = value;
  }
}

void load_quantiles(text_source& source, const chart_params& params, chart_tables& tables) {
  tables.quant.fill(params.miss);
  std::int32_t month = 0, day = 0, hour = 0;
  std::array<float, quantile_count> quantiles{};
  std::array<value_ref, 6 + quantile_count> items{station_item(tables.station, params.l_code_in_char),
                                                  ref(tables.station.lon),
                                                  ref(tables.station.lat),
                                                  ref(month),
                                                  ref(day),
                                                  ref(hour)};
  for (std::size_t q = 0; q < quantiles.size(); ++q) items[6 + q] = ref(quantiles[q]);

  for (;;) {
    const record_outcome outcome = read_free_record(source, items);
    if (outcome == record_outcome::end) break;
    if (outcome == record_outcome::bad) continue;
    if (hour % 6 != 0 || hour < 0 || hour > 18 || !is_valid_month(month) || is_29_february(month, day)) continue;
    const std::int32_t doy = day_of_year(month, day);
    if (!is_valid_day_of_year(doy)) continue;
    std::copy(quantiles.begin(), quantiles.end(), tables.quant.begin() + quant_index(1, doy, slot_of_hour(hour)));
  }
}

void clear_rank_histograms(const chart_params& params, chart_tables& tables) { tables.hist.fill(params.miss); }

void load_rank_histograms(text_source& source, const chart_params& params, chart_tables& tables) {
  clear_rank_histograms(params, tables);
  std::int32_t hour = 0;
  float total_number = 0.0f, msd = 0.0f, pval = 0.0f;
  std::array<float, bin_count> frequencies{};
  std::array<value_ref, 7 + bin_count> items{station_item(tables.station, params.l_code_in_char),
                                             ref(tables.station.lon),
                                             ref(tables.station.lat),
                                             ref(hour),
                                             ref(total_number),
                                             ref(msd),
                                             ref(pval)};
  for (std::size_t j = 0; j < frequencies.size(); ++j) items[7 + j] = ref(frequencies[j]);

  for (;;) {
    const record_outcome outcome = read_free_record(source, items);
    if (outcome == record_outcome::end) break;
    if (outcome == record_outcome::bad) continue;
    if (hour % 6 != 0 || hour < 0 || hour > 24) continue;
    const std::int32_t slot = slot_of_hour(hour);
    tables.msd[static_cast<std::size_t>(slot - 1)] = msd;
    tables.pval[static_cast<std::size_t>(slot - 1)] = pval;
    std::copy(frequencies.begin(), frequencies.end(), tables.hist.begin() + hist_index(1, slot));
  }
}
