// The series of a CF station file (discrete sampling geometry, featureType
// timeSeries) read through the NetCDF C library: the orthogonal and
// incomplete multidimensional arrays (station × time) and the contiguous
// ragged array.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "siteprep/station_meta.h"
#include "siteprep/station_series.h"

namespace siteprep {

// CF time units "<unit> since <date>": the seconds of one unit and the
// reference date as seconds from 1970-01-01 00 UTC. The date may leave out
// leading zeros and the time of day, and carry a fraction of seconds and a
// zone ("days since 1970-1-1 0:0:0", "hours since 2000-01-01T06:00:00Z",
// "seconds since 1970-01-01 00:00:00 +01:00"). None for other texts and for
// units of months or years, whose length varies.
struct time_units {
  double unit_seconds = 0.0;
  double reference_seconds = 0.0;
};
std::optional<time_units> read_time_units(const std::string& units);

// Reads the variable `variable` of every station of the file, each series in
// time order; fill and missing values (_FillValue, else the NetCDF default
// fill of the type; missing_value; NaN) are counted and skipped, scale_factor
// and add_offset applied. Stations are named by the variable with cf_role
// "timeseries_id". With `meta`, every identifier must be a name of META.tsv
// whose lon and lat agree with the file's within 0.01°; without, every
// identifier must be a station code.
// Every variable's type and dimensions are checked before it is read, and a
// classic-format file whose variables reach past its end is refused. Throws
// run_error naming the file and the variable, dimension, attribute or
// station: another feature type or the indexed ragged array (by name), a
// shape or type other than the layouts above, a calendar other than
// standard, gregorian and proleptic_gregorian, time units that are not
// "<unit> since <date>", a time that is not finite or off the whole hour, a
// value that a series file cannot hold, a position out of range, and a
// variable too large to read.
std::vector<station_series> read_netcdf_series(const std::filesystem::path& file, const std::string& variable,
                                               const std::optional<std::vector<station_meta>>& meta,
                                               const std::filesystem::path& meta_file);

// The same on the bytes of a whole file in memory; `name` names it in messages.
std::vector<station_series> read_netcdf_series_bytes(std::string_view bytes, const std::string& name,
                                                     const std::string& variable,
                                                     const std::optional<std::vector<station_meta>>& meta,
                                                     const std::filesystem::path& meta_file);

}  // namespace siteprep
