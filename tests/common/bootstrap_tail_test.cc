#include "common/bootstrap_tail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace common {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double exponential(tests::test_random& random) { return -std::log1p(-random.uniform()); }

double standard_normal(tests::test_random& random) {
  // Box–Muller; 1 - u keeps the logarithm finite.
  const double radius = std::sqrt(-2.0 * std::log1p(-random.uniform()));
  return radius * std::cos(2.0 * 3.141592653589793 * random.uniform());
}

// Inverse of the distribution function.
double gpd_draw(tests::test_random& random, const gpd& d) {
  const double u = random.uniform();
  if (d.shape == 0.0) return -d.scale * std::log1p(-u);
  return d.scale * (std::pow(1.0 - u, -d.shape) - 1.0) / d.shape;
}

std::vector<double> draws(int count, const std::function<double()>& draw) {
  std::vector<double> values(static_cast<std::size_t>(count));
  for (double& v : values) v = draw();
  return values;
}

TEST(GpdSurvival, KnownValues) {
  struct row {
    gpd d;
    double y, expected;
  };
  const row rows[] = {
      {{0.0, 2.0}, 2.0, std::exp(-1.0)},
      {{0.5, 1.0}, 2.0, 0.25},       // (1 + 0.5 * 2)^-2
      {{-0.5, 1.0}, 1.0, 0.25},      // (1 - 0.5)^2
      {{-0.5, 1.0}, 2.0, 0.0},       // the tail's end
      {{-0.5, 1.0}, 3.0, 0.0},       // beyond it
      {{0.3, 1.0}, 0.0, 1.0},
      {{0.3, 1.0}, -1.0, 1.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("shape " + std::to_string(r.d.shape) + ", y " + std::to_string(r.y));
    EXPECT_NEAR(gpd_survival(r.d, r.y), r.expected, 1e-15);
  }
}

// Maximum likelihood recovers the parameters of simulated draws.
TEST(FitGpd, RecoversKnownParameters) {
  const gpd rows[] = {{-0.3, 1.0}, {-0.1, 0.02}, {0.0, 1.0}, {0.2, 5.0}, {0.5, 0.001}};
  tests::test_random random(4401);
  for (const gpd& truth : rows) {
    SCOPED_TRACE("shape " + std::to_string(truth.shape) + ", scale " + std::to_string(truth.scale));
    const std::vector<double> y = draws(4000, [&] { return gpd_draw(random, truth); });
    gpd fit;
    ASSERT_TRUE(fit_gpd(y, fit));
    // Standard errors at 4000 draws: about 0.02 for the shape, 2–3 % for the scale.
    EXPECT_NEAR(fit.shape, truth.shape, 0.07);
    EXPECT_NEAR(fit.scale / truth.scale, 1.0, 0.1);
  }
}

// The fit maximises the likelihood: no nearby pair of parameters does better.
TEST(FitGpd, NoNeighbourHasAHigherLikelihood) {
  tests::test_random random(77);
  const std::vector<double> y = draws(250, [&] { return gpd_draw(random, {0.1, 2.0}); });
  const auto log_likelihood = [&](const gpd& d) {
    double sum = 0.0;
    for (const double v : y) {
      const double base = 1.0 + d.shape * v / d.scale;
      if (base <= 0.0) return -std::numeric_limits<double>::infinity();
      sum += -std::log(d.scale) - (1.0 + 1.0 / d.shape) * std::log(base);
    }
    return sum;
  };
  gpd fit;
  ASSERT_TRUE(fit_gpd(y, fit));
  const double best = log_likelihood(fit);
  for (const double ds : {-0.01, 0.0, 0.01}) {
    for (const double dr : {0.99, 1.0, 1.01}) {
      if (ds == 0.0 && dr == 1.0) continue;
      EXPECT_LE(log_likelihood({fit.shape + ds, fit.scale * dr}), best + 1e-9) << ds << " " << dr;
    }
  }
}

TEST(FitGpd, NoFitWithoutSpread) {
  gpd fit;
  EXPECT_FALSE(fit_gpd(std::vector<double>{}, fit));
  EXPECT_FALSE(fit_gpd(std::vector<double>{1.0}, fit));
  EXPECT_FALSE(fit_gpd(std::vector<double>{0.0, 0.0, 0.0}, fit));
}

// The 5 % points of A² reject about 5 % of true generalized Pareto samples
// of a hundred exceedances.
TEST(AndersonDarling, RejectsAboutOneTrueSampleInTwenty) {
  tests::test_random random(903);
  for (const double shape : {-0.2, 0.0, 0.3}) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    int rejected = 0;
    const int runs = 600;
    for (int run = 0; run < runs; ++run) {
      const std::vector<double> y = draws(100, [&] { return gpd_draw(random, {shape, 1.0}); });
      gpd fit;
      ASSERT_TRUE(fit_gpd(y, fit));
      rejected += anderson_darling(y, fit) > anderson_darling_limit(fit.shape);
    }
    EXPECT_GE(rejected, runs * 2 / 100);
    EXPECT_LE(rejected, runs * 9 / 100);
  }
}

TEST(AndersonDarling, RejectsTheWrongShape) {
  // Uniform exceedances are a tail that ends; an exponential fit is forced on
  // them by a fixed shape of 0 and fails the test.
  tests::test_random random(5);
  const std::vector<double> y = draws(200, [&] { return random.uniform(); });
  const double mean = [&] {
    double sum = 0.0;
    for (const double v : y) sum += v;
    return sum / static_cast<double>(y.size());
  }();
  EXPECT_GT(anderson_darling(y, {0.0, mean}), anderson_darling_limit(0.0));
  gpd fit;
  ASSERT_TRUE(fit_gpd(y, fit));
  EXPECT_LT(anderson_darling(y, fit), anderson_darling_limit(fit.shape));
}

// The observed value whose exact p-value is `p`, by bisection.
double value_with_p(const std::function<double(double)>& survival, double p) {
  double low = -10.0, high = 100.0;
  for (int i = 0; i < 200; ++i) (survival(0.5 * (low + high)) > p ? low : high) = 0.5 * (low + high);
  return low;
}

double gamma5_survival(double x) {
  double term = 1.0;
  double sum = 1.0;
  for (int i = 1; i < 5; ++i) sum += term *= x / i;
  return std::exp(-x) * sum;
}

double gamma5(tests::test_random& random) {
  double sum = 0.0;
  for (int i = 0; i < 5; ++i) sum += exponential(random);
  return sum;
}

struct tail_case {
  const char* name;
  std::function<double(tests::test_random&)> draw;
  std::function<double(double)> survival;
};

// Ratios of the tail estimate to the exact p-value of 1e-4 over `draws_count`
// bootstraps of 1000 samples, of those where no sample reaches the value.
std::vector<double> tail_ratios(const tail_case& c, int draws_count, const tail_settings& settings = {}) {
  const double exact = 1e-4;
  const double observed = value_with_p(c.survival, exact);
  tests::test_random random(6021);
  std::vector<double> ratios;
  for (int d = 0; d < draws_count; ++d) {
    const std::vector<double> samples = draws(1000, [&] { return c.draw(random); });
    const p_value_estimate e = estimate_p_value(samples, observed, settings);
    if (e.at_least > 0) continue;
    EXPECT_EQ(e.samples, 1000);
    if (e.source != p_value_source::tail_estimate) continue;
    EXPECT_EQ(e.samples_needed, static_cast<std::int64_t>(std::ceil(10.0 / e.p)));
    EXPECT_GE(e.exceedances, 50);
    EXPECT_LE(e.exceedances, 250);
    EXPECT_EQ((250 - e.exceedances) % 10, 0);
    ratios.push_back(e.p / exact);
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios;
}

int count_within(const std::vector<double>& ratios, double low, double high) {
  return static_cast<int>(std::count_if(ratios.begin(), ratios.end(), [&](double r) { return r > low && r < high; }));
}

// An exponential tail is a generalized Pareto one: where no sample of 1000
// reaches the value of exact p-value 1e-4, the estimate is within a factor
// of 2 of it in most bootstraps (the scale fitted to a few hundred
// exceedances leaves about a factor 1.6 either way), centred on it.
TEST(EstimatePValue, TailEstimateNearAnExponentialTail) {
  const tail_case c = {"exponential", exponential, [](double x) { return std::exp(-x); }};
  const std::vector<double> ratios = tail_ratios(c, 40);
  ASSERT_GE(ratios.size(), 30u);
  EXPECT_GE(count_within(ratios, 0.5, 2.0), static_cast<int>(ratios.size() * 6 / 10));
  EXPECT_GT(ratios[ratios.size() / 2], 0.67);
  EXPECT_LT(ratios[ratios.size() / 2], 1.5);
}

// Lighter tails, chi-square-like and normal, are taken as exponential: the
// estimate errs on the large side, and rarely much.
TEST(EstimatePValue, TailEstimateOfLighterTailsIsNotTooSmall) {
  const tail_case rows[] = {
      {"gamma of shape 5", gamma5, gamma5_survival},
      {"normal", standard_normal, [](double x) { return 0.5 * std::erfc(x / std::sqrt(2.0)); }},
  };
  for (const tail_case& c : rows) {
    SCOPED_TRACE(c.name);
    const std::vector<double> ratios = tail_ratios(c, 30);
    ASSERT_GE(ratios.size(), 20u);
    EXPECT_GT(ratios.front(), 0.5);
    EXPECT_GE(ratios[ratios.size() / 2], 1.0);
    EXPECT_LT(ratios[ratios.size() / 2], 20.0);
  }
}

// The free fit of a light tail: the shape falls below 0 and many estimates
// fall far below the exact p-value; the reason why it is not the default.
TEST(EstimatePValue, FreeFitOfALightTailOftenEstimatesFarTooSmall) {
  const tail_case c = {"normal", standard_normal, [](double x) { return 0.5 * std::erfc(x / std::sqrt(2.0)); }};
  tail_settings free_fit;
  free_fit.tail_may_end = true;
  const std::vector<double> ratios = tail_ratios(c, 30, free_fit);
  ASSERT_FALSE(ratios.empty());
  EXPECT_LT(ratios.front(), 0.1);
}

TEST(EstimatePValue, CountedWhereASampleReachesIt) {
  const std::vector<float> samples = {0.1f, 0.4f, 0.2f, 0.4f, 0.3f};
  struct row {
    double observed;
    std::int64_t at_least;
    double p;
  };
  const row rows[] = {
      {0.0, 5, 1.0},
      {static_cast<double>(0.4f), 2, 0.5},  // equal counts as reached
      {0.35, 2, 0.5},
      {static_cast<double>(0.1f), 5, 1.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("observed " + std::to_string(r.observed));
    const p_value_estimate e = estimate_p_value(samples, r.observed);
    EXPECT_EQ(e.source, p_value_source::counted);
    EXPECT_EQ(e.at_least, r.at_least);
    EXPECT_EQ(e.samples, 5);
    EXPECT_DOUBLE_EQ(e.p, r.p);
    EXPECT_EQ(e.samples_needed, 0);
  }
}

// Without an accepted fit the p-value is the bound 1 / (N + 1), and the
// samples needed are at least 10 (N + 1).
TEST(EstimatePValue, BoundWhereTheTailCannotBeFitted) {
  tests::test_random random(31);
  tail_settings free_fit;
  free_fit.tail_may_end = true;
  struct row {
    const char* name;
    std::vector<double> samples;
    double observed;
    tail_settings settings;
  };
  const std::vector<double> uniform = draws(1000, [&] { return random.uniform(); });
  const row rows[] = {
      // N / 4 = 25 exceedances, fewer than the 50 that a fit needs
      {"too few samples", draws(100, [&] { return exponential(random); }), 50.0, {}},
      {"no spread", std::vector<double>(1000, 0.5), 1.0, {}},
      // Two values only: every threshold leaves exceedances of one size.
      {"two values", draws(1000, [&] { return random.uniform() < 0.5 ? 1.0 : 2.0; }), 3.0, {}},
      // A tail that ends at 1: no exponential tail fits it ...
      {"uniform", uniform, 1.5, {}},
      // ... and the free fit ends it before 1.5, which gives no estimate above 0.
      {"uniform, beyond the fitted tail's end", uniform, 1.5, free_fit},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const p_value_estimate e = estimate_p_value(r.samples, r.observed, r.settings);
    const std::int64_t n = static_cast<std::int64_t>(r.samples.size());
    EXPECT_EQ(e.source, p_value_source::bound);
    EXPECT_EQ(e.at_least, 0);
    EXPECT_DOUBLE_EQ(e.p, 1.0 / static_cast<double>(n + 1));
    EXPECT_EQ(e.samples_needed, 10 * (n + 1));
  }
}

// Far beyond every sample the estimate stays above 0 while a double holds it;
// the samples needed are then held at the largest 64-bit integer.
TEST(EstimatePValue, FarBeyondEverySample) {
  tests::test_random random(8);
  const std::vector<double> samples = draws(1000, [&] { return exponential(random); });
  const p_value_estimate far = estimate_p_value(samples, 600.0);
  ASSERT_EQ(far.source, p_value_source::tail_estimate);
  EXPECT_GT(far.p, 0.0);
  EXPECT_LT(far.p, 1e-18);
  EXPECT_EQ(far.samples_needed, std::numeric_limits<std::int64_t>::max());

  const p_value_estimate beyond_double = estimate_p_value(samples, 1e300);
  EXPECT_EQ(beyond_double.source, p_value_source::bound);
  EXPECT_DOUBLE_EQ(beyond_double.p, 1.0 / 1001.0);
}

TEST(EstimatePValue, MissingWithoutObservedValueOrSamples) {
  EXPECT_TRUE(std::isnan(estimate_p_value(std::vector<float>{0.1f, 0.2f}, nan).p));
  const p_value_estimate none = estimate_p_value(std::vector<float>{}, 0.1);
  EXPECT_TRUE(std::isnan(none.p));
  EXPECT_EQ(none.samples, 0);
}

}  // namespace

}  // namespace common
