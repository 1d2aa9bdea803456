// The station's values as sitebins counts them: the param group, the hour
// set, the quantile table and every selected value of infile with its rank
// bin, through sitebins' own phases.
#pragma once

#include <istream>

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
