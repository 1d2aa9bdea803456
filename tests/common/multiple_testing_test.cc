/*
 * Checks the p-value from sample counts, the harmonic sum, the false discovery rate q-values by
 * two methods, and the counts drawn from them for a report. Small cases are worked by hand; a
 * larger mixed set goes to a numpy script whose results are read back and compared. NaN stands for
 * a missing p-value throughout: it keeps its place in the list but is left out of the number of
 * tests m.
 */
#include "common/multiple_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace common {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Serves only as failure output, so the six decimals of std::to_string are enough.
std::string listed(const std::vector<double>& values) {
  std::string text;
  for (const double v : values) text += std::to_string(v) + " ";
  return text;
}

// Equal where both are NaN, else within `tolerance` of each other.
void expect_values(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
  // The assertion leaves this helper on unequal sizes, so the loop below cannot index past the
  // shorter list.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE("value " + std::to_string(i));
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(actual[i])) << actual[i];
    } else {
      EXPECT_NEAR(actual[i], expected[i], tolerance);
    }
  }
}

TEST(CountedPValue, NeverZeroAndNaNWithoutSamples) {
  struct row {
    std::int64_t at_least, samples;
    double expected;
  };
  // The rows fit (at_least + 1) / (samples + 1): 4 of 99 gives 5 / 100 = 0.05. Adding one keeps
  // the result above zero when no sample reached the value.
  const row rows[] = {
      {0, 1000, 1.0 / 1001.0},  // no sample reached it: the smallest p'
      {1000, 1000, 1.0},
      {4, 99, 0.05},
      {0, 0, nan},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.at_least) + " of " + std::to_string(r.samples));
    expect_values({counted_p_value(r.at_least, r.samples)}, {r.expected}, 1e-15);
  }
}

TEST(HarmonicSum, SumsTheReciprocals) {
  EXPECT_EQ(harmonic_sum(0), 0.0);
  EXPECT_EQ(harmonic_sum(1), 1.0);
  // 1 + 1/2 + 1/3 + 1/4 = 25/12.
  EXPECT_NEAR(harmonic_sum(4), 25.0 / 12.0, 1e-15);
  // For large n the sum is close to ln n + Euler's constant + 1 / (2n). With n = 1000000 the last
  // term is 0.5e-6, and what is left out lies far below the tolerance.
  EXPECT_NEAR(harmonic_sum(1000000), std::log(1e6) + 0.5772156649015329 + 0.5e-6, 1e-9);
}

TEST(QValues, HandComputedCases) {
  struct row {
    const char* name;
    std::vector<double> p;
    fdr_method method;
    std::vector<double> expected;
  };
  const auto bh = fdr_method::benjamini_hochberg;
  const auto by = fdr_method::benjamini_yekutieli;
  // Results come back in the order of the input, not in sorted order. With a missing value m
  // shrinks: 0.02 and 0.5 give m = 2, so q is 0.02 * 2 / 1 = 0.04 and 0.5 * 2 / 2 = 0.5. For BY
  // with one value present, c(1) = 1 leaves 0.01 as it is.
  const row rows[] = {
      // sorted 0.005 0.01 0.03 0.04: m p / j = 0.02 0.02 0.04 0.04
      {"step-up", {0.01, 0.04, 0.03, 0.005}, bh, {0.02, 0.04, 0.04, 0.02}},
      // 4 p / j = 0.04 0.05 0.04 0.06: the later, smaller one lowers the second
      {"monotone", {0.01, 0.025, 0.03, 0.06}, bh, {0.04, 0.04, 0.04, 0.06}},
      {"ties share their q", {0.01, 0.01, 0.01}, bh, {0.01, 0.01, 0.01}},
      {"missing left out of m", {0.02, nan, 0.5}, bh, {0.04, nan, 0.5}},
      {"all missing", {nan, nan}, bh, {nan, nan}},
      {"none", {}, bh, {}},
      {"one", {0.3}, bh, {0.3}},
      // c(3) = 11/6 times the BH q-values 0.03
      {"BY", {0.01, 0.02, 0.03}, by, {0.055, 0.055, 0.055}},
      // BH 0.9 0.9 times c(2) = 1.5, capped at 1
      {"BY capped", {0.5, 0.9}, by, {1.0, 1.0}},
      {"BY missing left out", {0.01, nan}, by, {0.01, nan}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    expect_values(q_values(r.p, r.method), r.expected, 1e-15);
  }
}

// BH and BY as a few lines of numpy compute them, over p-values with ties,
// missing ones and values near 0 and 1.
TEST(QValues, AgreeWithNumpy) {
  // The shell returns non-zero when python3 or numpy is absent; the comparison is then skipped,
  // not failed.
  if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "numpy is missing for /usr/bin/python3 (Debian package python3-numpy)";
  }
  tests::test_random random(2109);
  std::vector<double> p;
  for (int i = 0; i < 300; ++i) {
    const double u = random.uniform();
    // This test comes first, so an index that meets both conditions, such as 264, gives a missing
    // value.
    if (i % 37 == 5) {
      p.push_back(nan);
    } else if (i % 11 == 0) {
      p.push_back(static_cast<double>(random.below(20) + 1) / 1001.0);  // ties, as counted p-values have
    } else {
      p.push_back(u * u * u);  // many small ones, so that some q-values stay below 1
    }
  }
  std::ostringstream input;
  // 17 significant digits bring a double back unchanged. With the default of six, numpy would work
  // on slightly different p-values and the tight tolerance would fail.
  input.precision(17);
  for (const double v : p) input << v << "\n";

  // Reads one p-value per word and prints a BH and a BY value per line, in input order. The
  // running minimum is taken over the reversed list, so each q becomes the smallest scaled value
  // at its own rank or a later one. The factor is 1 for BH and the harmonic sum of m for BY.
  const std::string script = R"py(
import sys
import numpy as np
p = np.array([float(line) for line in sys.stdin.read().split()])
def bh(p, factor):
    q = np.full(p.shape, np.nan)
    ok = np.flatnonzero(~np.isnan(p))
    m = ok.size
    order = ok[np.argsort(p[ok], kind='stable')]
    scaled = p[order] * m * factor / np.arange(1, m + 1)
    q[order] = np.minimum(1.0, np.minimum.accumulate(scaled[::-1])[::-1])
    return q
m = int((~np.isnan(p)).sum())
for a, b in zip(bh(p, 1.0), bh(p, (1.0 / np.arange(1, m + 1)).sum())):
    print(repr(float(a)), repr(float(b)))
)py";
  tests::scratch_dir dir;
  const tests::program_result r =
      tests::run_program("/usr/bin/python3", input.str(), dir.path(), {.arguments = {"-c", script}});
  ASSERT_EQ(r.exit_status, 0) << tests::describe(r);

  std::vector<double> expected_bh, expected_by;
  std::istringstream lines(r.out);
  std::string a, b;
  // The words are read as text and converted by strtod, which accepts the "nan" printed for
  // missing values; reading straight into a double would stop there.
  while (lines >> a >> b) {
    expected_bh.push_back(std::strtod(a.c_str(), nullptr));
    expected_by.push_back(std::strtod(b.c_str(), nullptr));
  }
  {
    SCOPED_TRACE("Benjamini-Hochberg");
    expect_values(q_values(p, fdr_method::benjamini_hochberg), expected_bh, 1e-13);
  }
  {
    SCOPED_TRACE("Benjamini-Yekutieli");
    expect_values(q_values(p, fdr_method::benjamini_yekutieli), expected_by, 1e-13);
  }
  // The case is only a check when both sides of the level occur.
  int below = 0;
  // A comparison with NaN is false, so missing values are not counted.
  for (const double q : q_values(p)) below += q <= 0.05;
  EXPECT_GT(below, 10) << listed(p);
  EXPECT_LT(below, 250);
}

TEST(CountDiscoveries, WhatTheReportSaysOfAnHour) {
  // Sets the three fields that matter here and leaves the others at their defaults.
  const auto estimate = [](double p, p_value_source source, std::int64_t needed) {
    p_value_estimate e;
    e.p = p;
    e.source = source;
    e.samples_needed = needed;
    return e;
  };
  const auto counted = p_value_source::counted;
  const std::vector<p_value_estimate> estimates = {
      estimate(0.04, counted, 0),
      estimate(0.2, counted, 0),
      estimate(1.5e-5, p_value_source::tail_estimate, 666667),
      estimate(nan, counted, 0),  // an hour without values
      estimate(1.0 / 1001.0, p_value_source::bound, 10010),
      estimate(0.05, counted, 0),  // at the level: counts as p <= 0.05
  };
  std::vector<double> p;
  for (const p_value_estimate& e : estimates) p.push_back(e.p);
  const std::vector<double> q = q_values(estimates);
  // The overload that takes estimates has to agree exactly with the one that takes plain p-values,
  // hence the tolerance of zero.
  expect_values(q, q_values(p), 0.0);
  // m = 5; 5 p / j in the order of p: 7.5e-5, 0.0025, 0.0667, 0.0625, 0.2,
  // so q = 0.0625, 0.2, 7.5e-5, -, 0.0025, 0.0625: two of the four p <= 0.05 remain.
  const hour_discoveries counts = count_discoveries(estimates, q);
  // The hour without a value is not tested, which leaves 5 of 6. The level then gives 5 * 0.05 =
  // 0.25 expected by chance.
  EXPECT_EQ(counts.tested, 5);
  EXPECT_EQ(counts.significant, 4);
  EXPECT_DOUBLE_EQ(counts.expected_by_chance, 0.25);
  EXPECT_EQ(counts.discoveries, 2);
  EXPECT_EQ(counts.tail_estimates, 1);
  EXPECT_EQ(counts.bounds, 1);
  // This is the largest need among the estimates, not the sum of 666667 and 10010.
  EXPECT_EQ(counts.samples_needed, 666667);

  // The level of 0.01 applies to p and q alike: 1.5e-5 and 1/1001 pass as p-values, and their
  // q-values 1.7e-4 and 0.0057 pass too. By chance 5 * 0.01 = 0.05 are expected.
  const hour_discoveries strict = count_discoveries(estimates, q_values(p, fdr_method::benjamini_yekutieli), 0.01);
  // c(5) = 137/60: q 0.143, 0.457, 1.7e-4, -, 0.0057, 0.143
  EXPECT_EQ(strict.significant, 2);
  EXPECT_EQ(strict.discoveries, 2);
  EXPECT_DOUBLE_EQ(strict.expected_by_chance, 0.05);
}

}  // namespace

}  // namespace common
