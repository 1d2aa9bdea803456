/*
 * Draws random counts from the caller's stream. binomial answers the trivial cases, mirrors p
 * above 1/2, then picks inversion for small means and rejection for the rest;
 * add_uniform_multinomial chains such draws over bins. Both methods loop until a candidate is
 * accepted, so the number of uniforms used varies, and reordering calls on one stream changes the
 * results.
 */
#include "siteboot/binomial.h"

#include <cmath>

#include "siteboot/fixed_math.h"

namespace siteboot {

namespace {

// log k! - [(k + 1/2) log(k + 1) - (k + 1) + log(2π) / 2], the error of
// Stirling's formula: exact for k < 10, else its series to 1/k^5.
double stirling_correction(std::int64_t k) {
  static constexpr double small[10] = {0.08106146679532726, 0.04134069595540929, 0.02767792568499834,
                                       0.02079067210376509, 0.01664469118982119, 0.01387612882307075,
                                       0.01189670994589177, 0.01041126526197209, 0.009255462182712733,
                                       0.008330563433362871};
  // The table is indexed by k unchecked, so k must not be negative; BTRD passes m, n - m, k and n
  // - k, all within 0..n.
  if (k < 10) return small[k];
  const double k1 = static_cast<double>(k + 1);
  const double k1_squared = k1 * k1;
  return (1.0 / 12.0 - (1.0 / 360.0 - 1.0 / 1260.0 / k1_squared) / k1_squared) / k1;
}

// Inversion from 0 with the recursion P(k) = P(k - 1) (a / k - s), mean below 10.
std::int64_t binomial_by_inversion(climate::random_stream& stream, std::int64_t n, double p) {
  const double q = 1.0 - p;
  const double s = p / q;
  const double a = static_cast<double>(n + 1) * s;
  // This is q^n, the probability of 0. With p at most 1/2 and n p below 10 it stays above about
  // 9e-7, so it cannot underflow. For n = 20 and p = 0.25, a is 7 and s is 1/3, giving P(1) = 20/3
  // P(0).
  const double p0 = fixed_exp(static_cast<double>(n) * fixed_log(q));
  for (;;) {
    double u = climate::uniform_closed_open(stream);
    double probability = p0;
    std::int64_t k = 0;
    // The sum of the probabilities can fall short of 1 by rounding; a u
    // beyond it (or past n) starts over.
    while (u >= probability && k < n) {
      u -= probability;
      ++k;
      probability *= a / static_cast<double>(k) - s;
    }
    if (u < probability) return k;
  }
}

// Hörmann (1993), algorithm BTRD, for n p >= 10 and p <= 1/2.
std::int64_t binomial_btrd(climate::random_stream& stream, std::int64_t n, double p) {
  const double dn = static_cast<double>(n);
  const double q = 1.0 - p;
  const std::int64_t m = static_cast<std::int64_t>(std::floor((dn + 1.0) * p));
  const double dm = static_cast<double>(m);
  const double r = p / q;
  const double nr = (dn + 1.0) * r;
  const double npq = dn * p * q;
  const double sqrt_npq = std::sqrt(npq);
  const double b = 1.15 + 2.53 * sqrt_npq;
  const double a = -0.0873 + 0.0248 * b + 0.01 * p;
  const double c = dn * p + 0.5;
  const double alpha = (2.83 + 5.1 / b) * sqrt_npq;
  const double v_r = 0.92 - 4.2 / b;
  const double u_r_v_r = 0.86 * v_r;

  for (;;) {
    double v = climate::uniform_closed_open(stream);
    double u = 0.0;
    if (v <= u_r_v_r) {
      // The central box: accepted at once.
      u = v / v_r - 0.43;
      // u lies within -0.43..0.43 here, so the divisor is at least 0.07 and one uniform serves for
      // the whole draw.
      return static_cast<std::int64_t>(std::floor((2.0 * a / (0.5 - std::fabs(u)) + b) * u + c));
    }
    if (v >= v_r) {
      u = climate::uniform_closed_open(stream) - 0.5;
    } else {
      u = v / v_r - 0.93;
      // Maps the narrow band around 0 to the two tails, where u is 0.43 to 0.5 in size; v is used
      // up by this and drawn afresh.
      u = (u < 0.0 ? -0.5 : 0.5) - u;
      v = climate::uniform_closed_open(stream) * v_r;
    }
    const double us = 0.5 - std::fabs(u);
    const double k_real = std::floor((2.0 * a / us + b) * u + c);
    // us can be 0, which makes k_real infinite, so the range test must come before the conversion
    // to an integer.
    if (k_real < 0.0 || k_real > dn) continue;
    const std::int64_t k = static_cast<std::int64_t>(k_real);
    v = v * alpha / (a / (us * us) + b);
    const std::int64_t km = k > m ? k - m : m - k;
    if (km <= 15) {
      // Near the mode: the ratio of probabilities by recursion.
      double f = 1.0;
      if (m < k) {
        for (std::int64_t i = m + 1; i <= k; ++i) f *= nr / static_cast<double>(i) - r;
      } else if (m > k) {
        // Below the mode v is multiplied by P(m) / P(k) instead of dividing f by it, so the test v
        // <= f serves both sides.
        for (std::int64_t i = k + 1; i <= m; ++i) v *= nr / static_cast<double>(i) - r;
      }
      if (v <= f) return k;
      continue;
    }
    // Squeeze on log v, then the exact test with Stirling's corrections.
    v = fixed_log(v);
    const double dkm = static_cast<double>(km);
    const double rho = (dkm / npq) * (((dkm / 3.0 + 0.625) * dkm + 1.0 / 6.0) / npq + 0.5);
    const double t = -dkm * dkm / (2.0 * npq);
    // With npq = 100 and km = 20, t is -2 and rho 0.392: below -2.392 k is accepted, above -1.608
    // rejected, and only the gap pays for the exact test.
    if (v < t - rho) return k;
    if (v > t + rho) continue;
    const double nm = dn - dm + 1.0;
    const double h = (dm + 0.5) * fixed_log((dm + 1.0) / (r * nm)) + stirling_correction(m) +
                     stirling_correction(n - m);
    const double dk = static_cast<double>(k);
    const double nk = dn - dk + 1.0;
    if (v <= h + (dn + 1.0) * fixed_log(nm / nk) + (dk + 0.5) * fixed_log(nk * r / (dk + 1.0)) -
                     stirling_correction(k) - stirling_correction(n - k)) {
      return k;
    }
  }
}

}  // namespace

std::int64_t binomial(climate::random_stream& stream, std::int64_t n, double p) {
  if (n <= 0 || p <= 0.0) return 0;
  if (p >= 1.0) return n;
  // Recurses once, as 1 - p is then below 1/2: a Binomial(10, 0.7) count is 10 less a Binomial(10,
  // 0.3) count.
  if (p > 0.5) return n - binomial(stream, n, 1.0 - p);
  if (static_cast<double>(n) * p < 10.0) return binomial_by_inversion(stream, n, p);
  return binomial_btrd(stream, n, p);
}

void add_uniform_multinomial(climate::random_stream& stream, std::int64_t n, std::span<std::int64_t> counts) {
  std::int64_t remaining = n;
  const std::size_t bins = counts.size();
  // Written as k + 1 < bins because bins - 1 would wrap around for an empty span.
  for (std::size_t k = 0; k + 1 < bins && remaining > 0; ++k) {
    const std::int64_t count = binomial(stream, remaining, 1.0 / static_cast<double>(bins - k));
    counts[k] += count;
    remaining -= count;
  }
  // The last bin takes the rest without a draw, so the added counts sum to n exactly.
  if (bins > 0) counts[bins - 1] += remaining;
}

}  // namespace siteboot
