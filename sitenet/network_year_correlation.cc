/*
 * Estimates one year-to-year correlation for the network by averaging over its stations, and
 * builds the prior toward which single stations are shrunk. Both functions take only ar1-year
 * stations with at least three yearly means. The prior's function calls the plain estimate for its
 * rho and its station count, so the two results agree.
 */
#include "sitenet/network_year_correlation.h"

#include <cmath>

#include "siteboot/null_models.h"

namespace sitenet {
namespace {

// As siteboot takes them from its own yearly means.
siteboot::yearly_mean_spread spread_of(const std::vector<std::pair<std::int32_t, double>>& scores) {
  std::vector<std::int32_t> years;
  std::vector<double> means;
  for (const auto& [year, mean] : scores) {
    years.push_back(year);
    means.push_back(mean);
  }
  return siteboot::spread_of_yearly_means(means, years);
}

}  // namespace

year_correlation_estimate estimate_network_year_correlation(const std::vector<siteboot::station_facts>& stations) {
  year_correlation_estimate estimate;
  double lag_one = 0.0, spread = 0.0, tau2 = 0.0, inverse_years = 0.0;
  for (const siteboot::station_facts& facts : stations) {
    if (facts.null != siteboot::null_kind::ar1_year || facts.yearly_mean_scores.size() < 3) continue;
    const siteboot::yearly_mean_spread summary = spread_of(facts.yearly_mean_scores);
    lag_one += summary.lag_one;
    spread += summary.variance;
    tau2 += facts.tau2;
    // Inverse years are summed so that n over the sum is the harmonic mean: 10 and 30 years give 2
    // / (0.1 + 0.0333) = 15, not 20.
    inverse_years += 1.0 / static_cast<double>(facts.yearly_mean_scores.size());
    ++estimate.stations;
  }
  // Without a usable station rho stays 0, and the divisions by n are avoided.
  if (estimate.stations == 0) return estimate;
  const auto n = static_cast<double>(estimate.stations);
  lag_one /= n;
  spread /= n;
  tau2 /= n;
  const auto years = static_cast<std::int32_t>(std::lround(n / inverse_years));
  estimate.rho = siteboot::year_correlation_rule(lag_one, years, spread, spread - tau2);
  return estimate;
}

year_correlation_prior_estimate estimate_network_year_correlation_prior(
    const std::vector<siteboot::station_facts>& stations) {
  std::vector<siteboot::yearly_lag_one> lag_ones;
  for (const siteboot::station_facts& facts : stations) {
    // The same test as in the estimate above; the two must change together, or the prior and its
    // station count would describe different stations.
    if (facts.null != siteboot::null_kind::ar1_year || facts.yearly_mean_scores.size() < 3) continue;
    lag_ones.push_back({spread_of(facts.yearly_mean_scores).lag_one,
                        static_cast<std::int32_t>(facts.yearly_mean_scores.size())});
  }
  const year_correlation_estimate network = estimate_network_year_correlation(stations);
  year_correlation_prior_estimate estimate;
  estimate.prior = siteboot::estimate_year_correlation_prior(lag_ones);
  // Replaces whatever rho the prior's estimate set.
  estimate.prior.rho = network.rho;
  estimate.stations = network.stations;
  return estimate;
}

}  // namespace sitenet
