/*
 * Collects a station's values in its reference years as a series on the hour grid. The station's
 * own parameters are copied and only their period is changed, so sitebins selects by the same
 * rules as for the checked years. A callback appends each selected value to the series, and the
 * outcome is checked once the selection has ended.
 */
#include "siteboot/reference_years.h"

#include <array>
#include <string>

#include "common/run_error.h"
#include "siteboot/time_grid.h"
#include "sitebins/observations.h"
#include "sitebins/series_checks.h"

namespace siteboot {

reference_values read_reference_values(const station_inputs& inputs, const reference_period& period) {
  // A copy, since inputs is const and keeps the checked period; the copy runs from January of the
  // first year to December of the last.
  sitebins::parameters p = inputs.parameters;
  p.year1 = period.first_year;
  p.month1 = 1;
  p.year2 = period.last_year;
  p.month2 = 12;
  const std::array<std::uint8_t, 24> slot_of_hour = slots_of_hours(inputs.hours);
  reference_values reference;
  reference.step_hours = grid_step_hours(inputs.hours);
  reference.window = period.window;
  station_series& series = reference.series;
  series.hour_count = inputs.hours.count;
  const sitebins::selection_outcome outcome =
      sitebins::for_each_selected_value(p, inputs.hours, inputs.quantiles.table, [&](const sitebins::selected_value& v) {
        // Four parallel vectors: index t means the same value in each, so every call must append
        // to all of them. The slot is the hour's position in the station's hour set, not the hour
        // itself.
        series.slot.push_back(slot_of_hour[static_cast<std::size_t>(v.hour)]);
        series.bin.push_back(static_cast<std::uint8_t>(v.bin));
        series.year.push_back(v.year);
        series.step.push_back(grid_position(v.year, v.month, v.day, v.hour, reference.step_hours));
      });
  const std::string years = std::to_string(period.first_year) + "-" + std::to_string(period.last_year);
  // Tested before the empty series, so that missing quantiles are reported as such even when no
  // value was collected.
  if (outcome.quantiles_missing) {
    throw common::run_error(sitebins::missing_quantiles_message(p, inputs.quantiles, outcome) +
                            ", in the reference years " + years);
  }
  if (series.bin.empty()) {
    throw common::run_error("no values of the reference years " + years + " in infile '" +
                            std::string(inputs.parameters.infile.trimmed()) + "' at the hours of the set");
  }
  return reference;
}

}  // namespace siteboot
