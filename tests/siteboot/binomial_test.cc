#include "siteboot/binomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <algorithm>
#include <numeric>
#include <vector>

namespace siteboot {
namespace {

double log_binomial_probability(std::int64_t n, double p, std::int64_t k) {
  const double dn = static_cast<double>(n), dk = static_cast<double>(k);
  return std::lgamma(dn + 1.0) - std::lgamma(dk + 1.0) - std::lgamma(dn - dk + 1.0) + dk * std::log(p) +
         (dn - dk) * std::log1p(-p);
}

// Pearson's chi-square of draws against the exact probabilities, with the
// outcomes grouped into cells of expected count at least 20.
struct chi_square {
  double statistic;
  int degrees_of_freedom;
};

chi_square test_draws(std::int64_t n, double p, int draws, std::uint64_t seed) {
  climate::random_stream stream = climate::stream_for_sample(seed, 1);
  std::map<std::int64_t, int> observed;
  for (int i = 0; i < draws; ++i) ++observed[binomial(stream, n, p)];
  // Outcomes beyond 12 standard deviations have a negligible probability.
  const double mean = static_cast<double>(n) * p, sd = std::sqrt(mean * (1.0 - p));
  const std::int64_t low = std::max<std::int64_t>(0, static_cast<std::int64_t>(mean - 12.0 * sd) - 5);
  const std::int64_t high = std::min<std::int64_t>(n, static_cast<std::int64_t>(mean + 12.0 * sd) + 5);
  std::vector<std::pair<double, double>> cells;  // expected, observed
  double e = 0.0, o = 0.0;
  int inside = 0;
  for (std::int64_t k = low; k <= high; ++k) {
    e += draws * std::exp(log_binomial_probability(n, p, k));
    const auto found = observed.find(k);
    const int count = found == observed.end() ? 0 : found->second;
    o += count;
    inside += count;
    if (e >= 20.0) {
      cells.emplace_back(e, o);
      e = o = 0.0;
    }
  }
  if (cells.empty()) cells.emplace_back(0.0, 0.0);
  cells.back().first += e;
  cells.back().second += o;
  EXPECT_EQ(inside, draws) << "draws outside the range of the distribution";
  chi_square result{0.0, static_cast<int>(cells.size()) - 1};
  for (const auto& [expected, got] : cells) result.statistic += (got - expected) * (got - expected) / expected;
  return result;
}

// Each row takes a path: inversion (mean below 10), BTRD near its boundary,
// at p = 1/2, for a large n, and p above 1/2 through the mirror.
TEST(Binomial, DrawsFollowTheExactDistribution) {
  struct row {
    std::int64_t n;
    double p;
  };
  const row rows[] = {
      {1, 0.3},      {5, 0.3},          {50, 0.1},          {1000, 0.0099},     {1000, 0.01},
      {100, 0.1},    {1460, 1.0 / 100}, {3650, 1.0 / 51},   {40, 0.5},          {1000, 0.5},
      {100000, 0.01}, {10000000, 0.25}, {438000, 1.0 / 100}, {200, 0.9},        {30, 0.97},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("n = " + std::to_string(r.n) + ", p = " + std::to_string(r.p));
    const chi_square c = test_draws(r.n, r.p, 200000, 3);
    // Mean plus five standard deviations of the chi-square distribution.
    EXPECT_LT(c.statistic, c.degrees_of_freedom + 5.0 * std::sqrt(2.0 * c.degrees_of_freedom + 1.0))
        << c.degrees_of_freedom << " degrees of freedom";
  }
}

TEST(Binomial, EdgesOfTheParameters) {
  climate::random_stream stream = climate::stream_for_sample(1, 1);
  EXPECT_EQ(binomial(stream, 0, 0.5), 0);
  EXPECT_EQ(binomial(stream, 100, 0.0), 0);
  EXPECT_EQ(binomial(stream, 100, 1.0), 100);
  EXPECT_EQ(binomial(stream, -3, 0.5), 0);
}

// Every value lands in some bin, and each bin gets its share: over many
// hours of 1460 values, the counts of the 100 bins by a chi-square test, and
// the variance of one bin's count that of Binomial(1460, 1/100).
TEST(Binomial, UniformMultinomialSpreadsValuesEvenly) {
  climate::random_stream stream = climate::stream_for_sample(5, 1);
  std::vector<double> total(100, 0.0);
  double sum_squares_bin_37 = 0.0;
  const int hours = 20000;
  const std::int64_t n = 1460;
  for (int h = 0; h < hours; ++h) {
    std::vector<std::int64_t> counts(100, 0);
    add_uniform_multinomial(stream, n, counts);
    ASSERT_EQ(std::accumulate(counts.begin(), counts.end(), std::int64_t{0}), n);
    for (int b = 0; b < 100; ++b) total[b] += static_cast<double>(counts[b]);
    sum_squares_bin_37 += (counts[36] - 14.6) * (counts[36] - 14.6);
  }
  const double expected = static_cast<double>(hours) * n / 100.0;
  double statistic = 0.0;
  for (const double t : total) statistic += (t - expected) * (t - expected) / expected;
  EXPECT_LT(statistic, 99.0 + 5.0 * std::sqrt(2.0 * 99.0));
  EXPECT_NEAR(sum_squares_bin_37 / hours, n * 0.01 * 0.99, 0.05 * n * 0.01 * 0.99);

  std::vector<std::int64_t> counts(100, 7);
  add_uniform_multinomial(stream, 0, counts);
  EXPECT_EQ(counts, std::vector<std::int64_t>(100, 7));
}

}  // namespace
}  // namespace siteboot
