#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "siteboot/normal_deviates.h"
#include "siteboot/normal_ranks.h"

namespace siteboot {
namespace {

double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Two million deviates: their moments, their distribution by a
// Kolmogorov-Smirnov test, and the share that the tail path gives.
TEST(NormalDeviates, FollowTheStandardNormalDistribution) {
  const ziggurat_tables& z = ziggurat();
  climate::random_stream stream = climate::stream_for_sample(1, 1);
  const int n = 2000000;
  std::vector<double> x(n);
  double sum = 0.0, sum_squares = 0.0;
  int beyond_tail = 0;
  for (double& v : x) {
    v = standard_normal(stream, z);
    sum += v;
    sum_squares += v * v;
    if (std::fabs(v) > 3.6541528853610088) ++beyond_tail;
  }
  EXPECT_NEAR(sum / n, 0.0, 4.0 / std::sqrt(n));
  EXPECT_NEAR(sum_squares / n, 1.0, 4.0 * std::sqrt(2.0 / n));
  const double tail_share = 2.0 * normal_cdf(-3.6541528853610088);
  EXPECT_NEAR(static_cast<double>(beyond_tail) / n, tail_share, 4.0 * std::sqrt(tail_share / n));
  std::sort(x.begin(), x.end());
  double d = 0.0;
  for (int i = 0; i < n; ++i) {
    const double f = normal_cdf(x[i]);
    d = std::max({d, f - static_cast<double>(i) / n, static_cast<double>(i + 1) / n - f});
  }
  EXPECT_LT(d, 1.63 / std::sqrt(n));  // the 1 % critical value
}

// The deviates are a fixed function of the stream, the same on every
// machine: the first ones of sample 1 of seed 1, and the sum of the first
// million, which takes every path (wedges and tail) many times.
TEST(NormalDeviates, AreTheSameOnEveryMachine) {
  const ziggurat_tables& z = ziggurat();
  climate::random_stream stream = climate::stream_for_sample(1, 1);
  std::vector<double> first(6);
  for (double& v : first) v = standard_normal(stream, z);
  const std::vector<double> expected{-0x1.280d3494c99a3p-1, 0x1.691791e56c308p-1, 0x1.73ebe4862e54ep+1,
                                     -0x1.0a2f3493b9b5p+1,  0x1.4ca1aad12fe22p-7, 0x1.7ed6e999b2f5ep-3};
  EXPECT_EQ(first, expected);
  double sum = 0.0;
  for (int i = 0; i < 1000000; ++i) sum += standard_normal(stream, z);
  EXPECT_EQ(sum, 0x1.8bc534105dfcdp+7);
}

TEST(NormalRanks, PercentilesAndScoresAreSymmetricAndOrdered) {
  for (int k = 0; k < 99; ++k) {
    EXPECT_EQ(normal_percentiles[k], -normal_percentiles[98 - k]) << k;
    if (k > 0) {
      EXPECT_LT(normal_percentiles[k - 1], normal_percentiles[k]);
    }
  }
  EXPECT_NEAR(normal_cdf(normal_percentiles[0]), 0.01, 1e-15);
  EXPECT_NEAR(normal_cdf(normal_percentiles[49]), 0.5, 1e-15);
  for (int b = 1; b <= 100; ++b) {
    EXPECT_EQ(normal_scores[b - 1], -normal_scores[100 - b]) << b;
    EXPECT_NEAR(normal_cdf(normal_scores[b - 1]), (b - 0.5) / 100.0, 1e-14) << b;
    EXPECT_EQ(rank_bin(normal_scores[b - 1], normal_rank_grid()), b) << b;
  }
}

// The grid gives the bin that counting the percentiles gives, also exactly at
// a percentile (ties go to the upper bin) and one step either side of it.
TEST(NormalRanks, GridBinIsTheCountedBin) {
  const rank_grid& grid = normal_rank_grid();
  std::vector<double> z{-HUGE_VAL, -1e300, -4.0, -3.99, 0.0, -0.0, 3.99, 4.0, 1e300, HUGE_VAL};
  for (const double p : normal_percentiles) {
    z.push_back(p);
    z.push_back(std::nextafter(p, -HUGE_VAL));
    z.push_back(std::nextafter(p, HUGE_VAL));
  }
  for (int cell = 0; cell <= 512; ++cell) {
    const double edge = cell / 64.0 - 4.0;
    z.push_back(edge);
    z.push_back(std::nextafter(edge, -HUGE_VAL));
  }
  climate::random_stream stream = climate::stream_for_sample(2, 2);
  for (int i = 0; i < 100000; ++i) z.push_back(standard_normal(stream, ziggurat()) * 1.5);
  for (const double v : z) ASSERT_EQ(rank_bin(v, grid), rank_bin_by_count(v)) << "z = " << v;
  EXPECT_EQ(rank_bin(normal_percentiles[0], grid), 2);
  EXPECT_EQ(rank_bin(std::nextafter(normal_percentiles[0], -HUGE_VAL), grid), 1);
  EXPECT_EQ(rank_bin(normal_percentiles[98], grid), 100);
}

}  // namespace
}  // namespace siteboot
