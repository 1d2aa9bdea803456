// A synthetic climate for the example stations: a seasonal and a daily cycle
// of the mean, a seasonal cycle of the spread, and normally distributed values
// around them with the memory of real series: each record much like the one
// before (AR(1)), and each year a little warmer or colder than the next. The
// quantile file gives the quantiles of that climate, bent by
// the station's flaws, so that its rank histograms have a known shape.
#pragma once

#include <string>

#include "examples/example_random.h"
#include "examples/example_stations.h"

namespace examples {

// The station's quantile file: station, lon, lat, month, day, hour and the 99
// quantiles for every day of a year without 29 February (sitebins takes
// 28 February for it) at the four slots.
void write_quantile_file(const example_station& station, const std::string& path);

// The lag-one correlation of the departures between consecutive six-hourly
// records, and the standard deviation of each year's offset, in units of the
// record-to-record spread.
inline constexpr double record_persistence = 0.9;
inline constexpr double yearly_offset_sd = 0.3;

// The station's time series file: year, month, day, hour, value for every
// slot of every day from the first year of its window to the end of its data,
// some values replaced by the missing-value code. The departures from the
// climate's mean are an AR(1) series plus an offset per year, scaled so that
// the values follow the climate's distribution.
void write_series_file(const example_station& station, const std::string& path, random_stream& stream);

}  // namespace examples
