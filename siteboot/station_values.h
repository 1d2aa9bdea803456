// The station's values as sitebins counts them: the param group, the hour
// set, the quantile table and every selected value of infile with its rank
// bin, through sitebins' own phases.
#pragma once

#include <cstdint>
#include <istream>
#include <vector>

#include "common/hour_set.h"
#include "siteboot/null_models.h"
#include "sitebins/observations.h"
#include "sitebins/parameters.h"
#include "sitebins/quantile_table.h"

namespace siteboot {

struct station_inputs {
  sitebins::parameters parameters;
  common::hour_set hours;
  sitebins::loaded_quantiles quantiles;  // the table and the station fields read last
  // What reading infile met: records read and refused, values per hour,
  // values tied with a quantile (set by read_station_series).
  sitebins::selection_outcome series_reading;
  // Each selected value and the cell of the quantile table it was binned
  // in, in file order (set by read_station_series).
  std::vector<float> values;
  std::vector<std::uint32_t> value_cells;
};

// Reads the param group (with sitebins' keys and checks), builds the hour
// set and loads the quantile file. Throws common::run_error naming the key or file.
station_inputs read_station_inputs(std::istream& group);

// Every value of infile that sitebins would count, in file order: its hour's
// place in the hour set, its rank bin, its year and its time on the hour grid. Where sitebins would stop
// with " Quantiles missing!?", throws common::run_error naming the cell and the line;
// where sitebins stops or warns about the series itself, does the same.
station_series read_station_series(station_inputs& inputs);

}  // namespace siteboot

namespace siteboot {

// What the station's values show of their rounding, and the part of the
// plan that simulates it.
struct station_rounding {
  bool applies = false;    // the rounding-aware null is used (value_grid.h: rounding_applies)
  bool runs_stay = false;  // quantiles on the data's grid that stay put through the year: not calibrated
  std::size_t grid_values = 0;  // the station's distinct values
  double step = 0.0;            // the grid's step
  sample_plan::value_rounding rounding;
};

// The grid of the station's values over its whole selected record, and the
// quantiles of every cell that its values (and the reference years' values)
// fall in. Not applied where a cell's quantiles are out of order or hold NaN:
// sitebins bins those by a search of its own.
station_rounding rounding_of_station(const station_inputs& inputs, const reference_values* reference);

}  // namespace siteboot
