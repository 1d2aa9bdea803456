// The run order of siteprep's two commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/reference_years.h"
#include "siteprep/csv_series.h"
#include "siteprep/station_series.h"

namespace siteprep {

struct series_request {
  std::filesystem::path csv;     // the CSV table, or
  std::filesystem::path netcdf;  // the CF station file and
  std::string variable;          // its variable
  std::filesystem::path meta;    // empty: none (a NetCDF file's identifiers are the codes)
  std::filesystem::path out;
  csv_layout layout;
  value_change change;
  bool show_progress = false;
};

// siteprep series from a CSV table or a NetCDF station file: reads META.tsv
// and the table or file whole, and
// only then writes DIR/<code>/series.txt of each station and DIR/stations.tsv,
// each file whole; prints a summary line per station. Returns the exit status.
int run_series(const series_request& request);

struct quantiles_request {
  std::filesystem::path table;  // DIR/stations.tsv
  std::int32_t first_year = 0, last_year = 0;
  std::int32_t window = common::preset_reference_window;
  std::vector<std::int32_t> hours;  // empty: the hours of each station's reference values
  std::size_t min_values = 100;
  bool show_progress = false;
};

// siteprep quantiles: for each station of the table the quantile file of the
// reference years, then the table with the columns quantiles, reference and
// window. Returns the exit status.
int run_quantiles(const quantiles_request& request);

}  // namespace siteprep
