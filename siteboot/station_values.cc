#include "siteboot/station_values.h"

#include <array>
#include <string>
#include <utility>

#include "common/run_error.h"
#include "siteboot/time_grid.h"
#include "sitebins/observations.h"
#include "sitebins/series_checks.h"

namespace siteboot {

station_inputs read_station_inputs(std::istream& group) {
  sitebins::parameters p = sitebins::read_parameters(group);
  const common::hour_set hours = common::build_hour_set(p.hour1, p.hour2, p.hour_step, 23);
  sitebins::loaded_quantiles quantiles = sitebins::load_quantiles(p);
  return {std::move(p), hours, std::move(quantiles), {}};
}

station_series read_station_series(station_inputs& inputs) {
  std::array<std::uint8_t, 24> slot_of_hour{};
  for (std::int32_t i = 0; i < inputs.hours.count; ++i) {
    slot_of_hour[static_cast<std::size_t>(inputs.hours.members[i])] = static_cast<std::uint8_t>(i);
  }
  station_series series;
  series.hour_count = inputs.hours.count;
  const std::int32_t step_hours = grid_step_hours(inputs.hours);
  const sitebins::selection_outcome outcome = sitebins::for_each_selected_value(
      inputs.parameters, inputs.hours, inputs.quantiles.table, [&](const sitebins::selected_value& v) {
        series.slot.push_back(slot_of_hour[static_cast<std::size_t>(v.hour)]);
        series.bin.push_back(static_cast<std::uint8_t>(v.bin));
        series.year.push_back(v.year);
        series.step.push_back(grid_position(v.year, v.month, v.day, v.hour, step_hours));
      });
  if (outcome.quantiles_missing) {
    throw common::run_error(sitebins::missing_quantiles_message(inputs.parameters, inputs.quantiles, outcome) +
                            "; sitebins stops there with \" Quantiles missing!?\"");
  }
  sitebins::require_readable_records(inputs.parameters, outcome);
  sitebins::report_series_warnings("siteboot", inputs.parameters, inputs.hours, outcome);
  inputs.series_reading = outcome;
  return series;
}

}  // namespace siteboot
