#include "siteboot/chi_square.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace siteboot {
namespace {

// Mean freedom and variance 2 freedom, whole or not, and below 2 (a gamma
// shape below 1); the same stream gives the same deviates.
TEST(ChiSquare, HasTheMomentsOfItsDegreesOfFreedom) {
  const ziggurat_tables& z = ziggurat();
  for (const double freedom : {1.0, 1.4, 2.7, 9.0, 9.5, 40.0}) {
    SCOPED_TRACE("freedom " + std::to_string(freedom));
    climate::random_stream stream = climate::stream_for_sample(5, 1);
    const int n = 200000;
    double sum = 0.0, sum_squares = 0.0;
    for (int i = 0; i < n; ++i) {
      const double x = chi_square(stream, z, freedom);
      ASSERT_GE(x, 0.0);
      sum += x;
      sum_squares += x * x;
    }
    const double mean = sum / n;
    const double variance = sum_squares / n - mean * mean;
    EXPECT_NEAR(mean, freedom, 5.0 * std::sqrt(2.0 * freedom / n));
    EXPECT_NEAR(variance / (2.0 * freedom), 1.0, 0.05);
  }
  climate::random_stream a = climate::stream_for_sample(6, 2);
  climate::random_stream b = climate::stream_for_sample(6, 2);
  EXPECT_EQ(chi_square(a, z, 3.3), chi_square(b, z, 3.3));
}

}  // namespace
}  // namespace siteboot
