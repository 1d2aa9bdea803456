/*
 * Makes tables with every cell at miss, so that whatever a loader never stores reads as missing.
 */
#include "sitechart/chart_tables.h"

namespace sitechart {

time_series missing_time_series(std::int64_t nyears, float miss) {
  time_series series;
  series.nyears = nyears;
  // years() depends on nyears, which must therefore be set first.
  series.f.assign(static_cast<std::size_t>(series.years()) * days_per_year * hour_slots, miss);
  return series;
}

rank_histograms missing_rank_histograms(float miss) {
  rank_histograms histograms;
  histograms.hist.fill(miss);
  histograms.msd.fill(miss);
  histograms.pval.fill(miss);
  return histograms;
}

}  // namespace sitechart
