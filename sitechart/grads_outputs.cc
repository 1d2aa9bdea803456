/*
 * Places the station's values at fixed record numbers in two GrADS data files. The layout
 * functions decide where each slot, day and variable starts, and the writers ask them for every
 * position, so a change of record order belongs in the layout function.
 */
#include "sitechart/grads_outputs.h"

#include <string>
#include <vector>

#include "common/grads_file.h"
#include "common/run_error.h"

namespace sitechart {

namespace {

// A block per slot, named by its hour: 00, 06, 12, 18, then 24 for the pooled line.
std::vector<std::string> slot_names(std::int32_t slots) {
  std::vector<std::string> names;
  for (std::int32_t s = 1; s <= slots; ++s) {
    // Slot 3 gives 6 * 2 = 12; slot 5 lies beyond hour_slots and takes the pooled hour instead of
    // 24 by calculation.
    names.push_back(common::hour_block_name(s <= hour_slots ? 6 * (s - 1) : common::pooled_hour));
  }
  return names;
}

}  // namespace

common::grads_layout time_series_layout(std::int64_t nyears) {
  common::grads_layout layout{slot_names(hour_slots), days_per_year, {}};
  if (nyears > 0) layout.variables.push_back({"ts", nyears});
  layout.variables.push_back({"quant", static_cast<std::int64_t>(plotted_quantiles.size())});
  return layout;
}

common::grads_layout rank_histogram_layout() { return {slot_names(histogram_slots), 1, {{"hist", common::n_bins}}}; }

void write_grads_time_series(std::string_view path, const time_series& series, const quantile_table& quantiles) {
  common::grads_file out(path);
  const std::int64_t nyears = series.nyears;
  if (nyears < 0) {
    // The first day block would put its first quantile at record nyears + 1.
    throw common::run_error("cannot write '" + std::string(path) + "': record number " + std::to_string(nyears + 1) +
                            " below 1 (year2 - year1 + 1 = " + std::to_string(nyears) + ")");
  }
  const common::grads_layout layout = time_series_layout(nyears);
  // quant is the last variable: index 1 after ts, but index 0 when the window holds no year.
  const std::size_t quant_variable = layout.variables.size() - 1;
  for (std::int32_t s = 1; s <= hour_slots; ++s) {
    for (std::int32_t d = 1; d <= days_per_year; ++d) {
      // Without years there is no ts, and the layout's first variable would be quant. With 10
      // years a day block has 17 records, so slot 2, day 1 starts at record 365 * 17 + 1 = 6206
      // and its quantiles at 6216.
      if (series.years() > 0) out.write_records(layout.record(s - 1, d - 1), series.years_of(d, s));
      out.write_records(layout.record(s - 1, d - 1, quant_variable), quantiles.plotted(d, s));
    }
  }
  out.close();
}

void write_grads_rank_histograms(std::string_view path, const rank_histograms& histograms) {
  const common::grads_layout layout = rank_histogram_layout();
  common::grads_file out(path);
  for (std::int32_t s = 1; s <= histogram_slots; ++s) out.write_records(layout.record(s - 1), histograms.bins(s));
  out.close();
}

}  // namespace sitechart
