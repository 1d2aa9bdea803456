// The bootstrap MSD file of an example station: the MSDs that histograms of
// the station's sample size reach by chance when its quantiles are right.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "examples/example_random.h"
#include "examples/example_stations.h"

namespace examples {

// Writes `samples` records (station, lon, lat, sample number, the MSD of each
// hour of 00, 06, 12, 18 UTC and the pooled MSD). Each sample draws, for
// every hour, as many ranks as the station has values of that hour
// (`values_per_hour`), each uniformly among the 100 bins, and computes the
// relative frequencies and MSDs with sitebins' own code, so that the MSDs are
// exactly those that sitebins would give such a histogram.
void write_bootstrap_file(const example_station& station, const std::array<std::int32_t, 4>& values_per_hour,
                          int samples, const std::string& path, random_stream& stream);

}  // namespace examples
