// One station's values in time order, as siteprep series gathers them from a
// user's table and writes them into the series file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "siteprep/station_meta.h"

namespace siteprep {

struct timed_value {
  std::int64_t hours;     // hours from 1 January 1970, 00 UTC
  double value;           // as read
  std::string_view text;  // as given in the table (empty: the value has no text of its own)
};

struct station_series {
  station_meta station;
  std::vector<timed_value> values;
  std::size_t missing_skipped = 0;
  std::optional<double> dither_step;  // set when the values were dithered
};

// How values are changed on their way into the series file.
struct value_change {
  std::optional<double> scale;   // value × scale + offset, in double precision
  std::optional<double> offset;
  std::optional<std::uint64_t> dither_seed;
  std::optional<double> dither_step;  // none: the most common gap of the station's values
  bool changes_values() const { return scale || offset || dither_seed; }
};

// Puts the values in time order; a second value at the same hour is dropped
// when it equals the first. Throws run_error naming the station and hour when
// two values at one hour differ.
void sort_by_time(station_series& series);

// The most common gap between neighbouring distinct values; gaps that agree
// to 3 significant digits count as one (a step of 0.1 read from text, or
// 5/9 from whole degrees Fahrenheit, comes with rounding noise), and the step
// is their mean. None when the values hold fewer than two distinct values.
std::optional<double> most_common_gap(const std::vector<timed_value>& values);

// Applies scale, offset and dither to the station's values: the values then
// have no text of their own. Dithering adds to each value, in time order, a
// draw uniform within ± half the step from the stream of (seed, station
// code), and keeps the result within ± half a step of the undithered 32-bit
// value. Throws run_error naming the station when there is no step to dither
// by, or a value comes out of the range a series file holds.
void change_values(station_series& series, const value_change& change);

// The series file: "year month day hour value" lines in time order, each
// value its text as given (with a decimal point) or else the shortest text of
// its 32-bit float.
std::string series_file_text(const station_series& series);

// Why a value read from a user's file cannot go into a series file: not a
// finite number, or reaching the missing-value code; none when it can. Both
// readers, of tables and of NetCDF files, refuse such a value rather than let
// sitebins drop it as missing.
std::optional<std::string> series_value_problem(double value);

}  // namespace siteprep
