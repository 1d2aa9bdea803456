// A synthetic climate for the example stations: a seasonal and a daily cycle
// of the mean, a seasonal cycle of the spread, and normally distributed values
// around them. The quantile file gives the quantiles of that climate, bent by
// the station's flaws, so that its rank histograms have a known shape.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "examples/example_random.h"
#include "examples/example_stations.h"

namespace examples {

// The station's quantile file: station, lon, lat, month, day, hour and the 99
// quantiles for every day of a year without 29 February (sitebins takes
// 28 February for it) at the four slots.
void write_quantile_file(const example_station& station, const std::string& path);

// The station's time series file: year, month, day, hour, value for every
// slot of every day from the first year of its window to the end of its data,
// some values replaced by the missing-value code. Returns how many values of
// each slot lie in the date window and are not missing: the numbers of values
// that sitebins counts per hour.
std::array<std::int32_t, 4> write_series_file(const example_station& station, const std::string& path,
                                              random_stream& stream);

}  // namespace examples
