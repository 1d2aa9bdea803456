#include "sitenet/network_year_correlation.h"

#include <cmath>

#include "siteboot/null_models.h"

namespace sitenet {
namespace {

struct year_mean_summary {
  double lag_one = 0.0;
  double spread = 0.0;  // variance around their own mean, over Y - 1
};

// As siteboot takes them from its own yearly means: pairs of calendar years
// one apart, around the grand mean.
year_mean_summary summarise(const std::vector<std::pair<std::int32_t, double>>& means) {
  double grand_mean = 0.0;
  for (const auto& [year, mean] : means) grand_mean += mean;
  grand_mean /= static_cast<double>(means.size());
  double squares = 0.0, products = 0.0;
  for (std::size_t y = 0; y < means.size(); ++y) {
    const double d = means[y].second - grand_mean;
    squares += d * d;
    if (y + 1 < means.size() && means[y + 1].first == means[y].first + 1) {
      products += d * (means[y + 1].second - grand_mean);
    }
  }
  constexpr double no_variation = 1e-20;  // as siteboot's
  year_mean_summary summary;
  summary.spread = squares / static_cast<double>(means.size() - 1);
  summary.lag_one = squares > no_variation ? products / squares : 0.0;
  return summary;
}

}  // namespace

year_correlation_estimate estimate_network_year_correlation(const std::vector<siteboot::station_facts>& stations) {
  year_correlation_estimate estimate;
  double lag_one = 0.0, spread = 0.0, tau2 = 0.0, inverse_years = 0.0;
  for (const siteboot::station_facts& facts : stations) {
    if (facts.null != siteboot::null_kind::ar1_year || facts.yearly_mean_scores.size() < 3) continue;
    const year_mean_summary summary = summarise(facts.yearly_mean_scores);
    lag_one += summary.lag_one;
    spread += summary.spread;
    tau2 += facts.tau2;
    inverse_years += 1.0 / static_cast<double>(facts.yearly_mean_scores.size());
    ++estimate.stations;
  }
  if (estimate.stations == 0) return estimate;
  const auto n = static_cast<double>(estimate.stations);
  lag_one /= n;
  spread /= n;
  tau2 /= n;
  const auto years = static_cast<std::int32_t>(std::lround(n / inverse_years));
  estimate.rho = siteboot::year_correlation_rule(lag_one, years, spread, spread - tau2);
  return estimate;
}

}  // namespace sitenet
