/*
 * Draws a chi-square deviate by one of two routes: squared normals for whole degrees of freedom
 * below 64, a doubled gamma deviate by rejection for the rest.
 */
#include "siteboot/chi_square.h"

#include <cmath>

#include "siteboot/fixed_math.h"

namespace siteboot {

namespace {

// Marsaglia and Tsang's squeeze for shape >= 1; below 1, the deviate of
// shape + 1 times u^(1 / shape).
double gamma_deviate(climate::random_stream& stream, const ziggurat_tables& z, double shape) {
  // Recurses once, since shape + 1 is at least 1: shape 0.25 draws at 1.25 and multiplies by u^4.
  if (shape < 1.0) {
    const double g = gamma_deviate(stream, z, shape + 1.0);
    return g * fixed_exp(fixed_log(climate::uniform_open_closed(stream)) / shape);
  }
  const double d = shape - 1.0 / 3.0;
  const double c = 1.0 / std::sqrt(9.0 * d);
  for (;;) {
    const double x = standard_normal(stream, z);
    const double root = 1.0 + c * x;
    // v must be positive, as its logarithm is taken below.
    if (root <= 0.0) continue;
    const double v = root * root * root;
    const double u = climate::uniform_open_closed(stream);
    if (u < 1.0 - 0.0331 * (x * x) * (x * x)) return d * v;
    if (fixed_log(u) < 0.5 * x * x + d * (1.0 - v + fixed_log(v))) return d * v;
  }
}

}  // namespace

double chi_square(climate::random_stream& stream, const ziggurat_tables& z, double freedom) {
  const double whole = std::round(freedom);
  // The tolerance still accepts a whole number that arithmetic has left slightly off.
  if (std::abs(freedom - whole) < 1e-9 && whole < 64.0) {
    double sum = 0.0;
    for (int k = 0; k < static_cast<int>(whole); ++k) {
      const double d = standard_normal(stream, z);
      sum += d * d;
    }
    return sum;
  }
  return 2.0 * gamma_deviate(stream, z, 0.5 * freedom);
}

}  // namespace siteboot
