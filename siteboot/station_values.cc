/*
 * Turns a param group into the station's selected values and works out from those values how they
 * are rounded. The calls build on each other: read_station_inputs leaves the value vectors empty,
 * read_station_series fills them and the tie counts, and rounding_of_station reads both, so it
 * comes last. station_inputs carries the state they share, with values and value_cells parallel,
 * one entry per selected value.
 */
#include "siteboot/station_values.h"

#include <array>
#include <limits>
#include <string>
#include <utility>

#include "common/run_error.h"
#include "siteboot/normal_ranks.h"
#include "siteboot/time_grid.h"
#include "sitebins/observations.h"
#include "sitebins/series_checks.h"

namespace siteboot {

station_inputs read_station_inputs(std::istream& group) {
  sitebins::parameters p = sitebins::read_parameters(group);
  const common::hour_set hours = common::build_hour_set(p.hour1, p.hour2, p.hour_step, 23);
  sitebins::loaded_quantiles quantiles = sitebins::load_quantiles(p);
  // The hour set and the quantiles are taken from p first, because p is moved from here.
  return {std::move(p), hours, std::move(quantiles), {}, {}, {}};
}

station_series read_station_series(station_inputs& inputs) {
  const std::array<std::uint8_t, 24> slot_of_hour = slots_of_hours(inputs.hours);
  station_series series;
  series.hour_count = inputs.hours.count;
  const std::int32_t step_hours = grid_step_hours(inputs.hours);
  // The callback appends one entry to each vector per value, so one index means the same value in
  // all of them. The series starts empty but inputs.values is only appended to, so use each inputs
  // object for one call.
  const sitebins::selection_outcome outcome = sitebins::for_each_selected_value(
      inputs.parameters, inputs.hours, inputs.quantiles.table, [&](const sitebins::selected_value& v) {
        series.slot.push_back(slot_of_hour[static_cast<std::size_t>(v.hour)]);
        series.bin.push_back(static_cast<std::uint8_t>(v.bin));
        series.year.push_back(v.year);
        series.step.push_back(grid_position(v.year, v.month, v.day, v.hour, step_hours));
        inputs.values.push_back(v.value);
        inputs.value_cells.push_back(static_cast<std::uint32_t>(sitebins::quantile_cell(v.month, v.day, v.hour)));
      });
  if (outcome.quantiles_missing) {
    throw common::run_error(sitebins::missing_quantiles_message(inputs.parameters, inputs.quantiles, outcome) +
                            "; sitebins stops there with \" Quantiles missing!?\"");
  }
  sitebins::require_readable_records(inputs.parameters, outcome);
  sitebins::report_series_warnings("siteboot", inputs.parameters, inputs.hours, outcome);
  // Set only after the checks have passed; a throw above leaves the vectors filled but no outcome
  // stored.
  inputs.series_reading = outcome;
  return series;
}

station_rounding rounding_of_station(const station_inputs& inputs, const reference_values* reference) {
  station_rounding result;
  sample_plan::value_rounding& r = result.rounding;
  r.grid = grid_of_values(inputs.values);
  result.grid_values = r.grid.values.size();
  result.step = r.grid.step;
  // Returning here keeps the tied share and the mean spread below from dividing by zero.
  if (inputs.values.empty()) return result;
  for (std::int32_t i = 0; i < inputs.hours.count; ++i) {
    r.hour_of_slot[static_cast<std::size_t>(i)] = inputs.hours.members[i];
  }
  r.step_hours = grid_step_hours(inputs.hours);
  constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  r.cell_at.assign(sitebins::quantile_cells, none);
  const sitebins::quantile_table& table = inputs.quantiles.table;
  bool reference_cells = false;
  bool plain = true;  // of the cells of the checked values
  // Maps a cell number of the quantile table to its index in r.cells, building the scale on first
  // use, so each cell is stored once.
  const auto use_cell = [&](std::uint32_t cell) {
    if (r.cell_at[cell] != none) return r.cell_at[cell];
    plain = plain && (reference_cells || table.is_plain(cell));
    r.cell_at[cell] = static_cast<std::uint32_t>(r.cells.size());
    const std::span<const float, common::n_quantiles> q(table.cell_quantiles(cell), common::n_quantiles);
    r.cells.push_back(scale_of_cell(q, r.grid.step));
    return r.cell_at[cell];
  };
  const std::array<std::uint8_t, 24> slot_of_hour = slots_of_hours(inputs.hours);
  std::vector<cell_use> uses;
  std::vector<std::uint32_t> use_of;  // by index into cells
  // Counts the values per distinct cell. Cells 30, 54, 30 become indices 0, 1, 0 and two uses,
  // with 2 values and 1 value, both in the slot of hour 6 (30 % 24 and 54 % 24).
  for (const std::uint32_t cell : inputs.value_cells) {
    const std::uint32_t c = use_cell(cell);
    if (use_of.size() <= c) use_of.resize(c + 1, none);
    if (use_of[c] == none) {
      use_of[c] = static_cast<std::uint32_t>(uses.size());
      uses.push_back({c, slot_of_hour[cell % 24], 0});  // the hour is the fastest of a cell's number
    }
    ++uses[use_of[c]].values;
  }
  // Taken before the reference years add cells: the station's own cells are the front of r.cells,
  // and only they decide whether rounding applies.
  const std::size_t checked_cells = r.cells.size();
  if (reference != nullptr) {
    reference_cells = true;
    const station_series& s = reference->series;
    for (std::size_t t = 0; t < s.step.size(); ++t) {
      // The position gives back only the date; the hour comes from the slot, so the reference
      // series must number its slots by the same hour set.
      const calendar_date date = date_of_grid_position(s.step[t], reference->step_hours);
      use_cell(static_cast<std::uint32_t>(sitebins::quantile_cell(date.month, date.day, r.hour_of_slot[s.slot[t]])));
    }
  }
  // Made after the last push_back, which could have moved the cells and left the span dangling.
  const std::span<const cell_scale> checked(r.cells.data(), checked_cells);
  const double tied =
      static_cast<double>(inputs.series_reading.tied_values) / static_cast<double>(inputs.values.size());
  result.applies = plain && rounding_applies(r.grid, checked, tied);
  result.runs_stay = result.applies && quantile_runs_stay(checked, uses, inputs.hours.count);
  // The spread of the values: the mean over the cells of the slope between
  // their 1st and 99th percentiles on the normal scale, the sd of a normal
  // with those percentiles.
  double spread = 0.0;
  // The first segment holds that outer slope. Reference cells count too, and each cell counts once
  // however many values it holds.
  for (const cell_scale& cell : r.cells) spread += cell.segments.front().slope;
  spread /= static_cast<double>(r.cells.size());
  r.spread = spread > 0.0 ? spread : 1.0;
  return result;
}

}  // namespace siteboot
