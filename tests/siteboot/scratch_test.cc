/*
 * Judges one network of rounded stations under the rounding-aware null, with climate, null,
 * station count and seed read from environment variables, and prints the shares and counts without
 * judging them.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include "tests/siteboot/simulated_network.h"
namespace siteboot {
TEST(Scratch, Run) {
  rounded_climate c;
  c.step = std::atof(std::getenv("STEP"));
  c.phi = std::atof(std::getenv("PHI"));
  c.seasonal_amplitude = std::atof(std::getenv("AMP"));
  c.quantiles_on_grid = std::atoi(std::getenv("ONGRID")) != 0;
  c.years = std::atoi(std::getenv("YEARS"));
  // NULLK 0 takes independent, 1 takes ar1, and other numbers ar1_year.
  const null_kind null = std::atoi(std::getenv("NULLK")) == 0 ? null_kind::independent : (std::atoi(std::getenv("NULLK")) == 1 ? null_kind::ar1 : null_kind::ar1_year);
  const int n = std::atoi(std::getenv("N"));
  const auto r = judge_rounded_network(c, null, true, n, 100, std::atoi(std::getenv("SEED")));
  std::printf("hours %.3f pooled %.3f any %.3f ks %.3f marked %d applied %d\n", r.judged.share_hours, r.judged.share_pooled, r.judged.share_any_hour, r.judged.ks_pooled, r.not_calibrated, r.rounding_null);
}
}
