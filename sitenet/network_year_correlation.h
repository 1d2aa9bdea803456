// The correlation rho of the yearly offsets from one year to the next, for a
// whole network. One station's ten or twenty yearly means cannot estimate it;
// the network's stations share the same weather regimes and drifts, so their
// mean lag-one correlation can.
#pragma once

#include <cstddef>
#include <vector>

#include "siteboot/station_facts.h"
#include "siteboot/year_correlation.h"

namespace sitenet {

struct year_correlation_estimate {
  double rho = 0.0;
  std::size_t stations = 0;  // those that entered: ar1-year with at least three yearly means
};

// rho from the facts of the stations, each made with rho = 0 (so that its
// tau2 is s² - r clamped at 0): r̄1 the mean lag-one correlation of the
// stations' yearly mean scores (calendar years one apart), s̄² the mean
// spread of those means and τ̄² the mean tau2, Y the harmonic mean of the
// stations' years (the bias of r1 goes as 1/Y); then siteboot's
// year_correlation_rule: rho_m = (r̄1 + 1/Y) / (1 - 4/Y), rho = rho_m (τ̄² + r̄)
// / τ̄² with r̄ = s̄² - τ̄², 0 where τ̄² = 0, clamped to [0, 0.95].
year_correlation_estimate estimate_network_year_correlation(const std::vector<siteboot::station_facts>& stations);

// The network's prior on the stations' r1 (siteboot's
// estimate_year_correlation_prior over the same stations), with the network's
// rho above for the stations whose records are too short to shrink.
struct year_correlation_prior_estimate {
  siteboot::year_correlation_prior prior;
  std::size_t stations = 0;
};
year_correlation_prior_estimate estimate_network_year_correlation_prior(
    const std::vector<siteboot::station_facts>& stations);

}  // namespace sitenet
