/*
 * Feeds the histogram and p-value of each station's hour lines into one sitepool accumulator, then
 * normalises the sums once, after the last station. Lines that has_histogram turns down add
 * nothing.
 */
#include "sitenet/outputs/network_statistics.h"

#include <string>

#include "common/hour_set.h"
#include "common/run_error.h"

namespace sitenet::outputs {

std::unique_ptr<sitepool::pooled_statistics> network_statistics(const network_results& network, std::int32_t nbins_p,
                                                      float miss) {
  if (nbins_p < 1 || nbins_p > sitepool::max_p_bins) {
    throw common::run_error("nbins_p " + std::to_string(nbins_p) + " lies outside 1 to " +
                            std::to_string(sitepool::max_p_bins));
  }
  auto stats = std::make_unique<sitepool::pooled_statistics>();
  common::hour_set hours;
  for (const std::int32_t h : network.hours) hours.members[static_cast<std::size_t>(hours.count++)] = h;
  for (const station_row& s : network.stations) {
    for (std::size_t k = 0; k < network.hours.size(); ++k) {
      // s.hours runs parallel to network.hours, so one index k serves both; a station with fewer
      // lines would be read past its end.
      const hour_result& line = s.hours[k];
      if (has_histogram(line, miss))
        sitepool::accumulate_record(*stats, network.hours[k], line.p_value, line.freq, nbins_p, miss);
    }
  }
  sitepool::normalise_statistics(*stats, hours, nbins_p);
  return stats;
}

}  // namespace sitenet::outputs
