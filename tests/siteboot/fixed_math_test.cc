#include "siteboot/fixed_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace siteboot {
namespace {

// Within two units in the last place of the C library's result, over the
// ranges the ziggurat and the binomial counts use and beyond.
TEST(FixedMath, ExpAgreesWithTheLibraryToTwoUlps) {
  for (double x = -700.0; x <= 700.0; x += 0.0137) {
    const double expected = std::exp(x);
    ASSERT_NEAR(fixed_exp(x), expected, 2.0 * (std::nextafter(expected, HUGE_VAL) - expected)) << "x = " << x;
  }
  EXPECT_EQ(fixed_exp(0.0), 1.0);
  EXPECT_EQ(fixed_exp(-800.0), 0.0);
  EXPECT_EQ(fixed_exp(800.0), HUGE_VAL);
}

TEST(FixedMath, LogAgreesWithTheLibraryToTwoUlps) {
  for (double x = 1e-300; x < 1e300; x *= 1.0123) {
    const double expected = std::log(x);
    const double ulp = std::fabs(std::nextafter(expected, HUGE_VAL) - expected);
    ASSERT_NEAR(fixed_log(x), expected, 2.0 * ulp + 1e-300) << "x = " << x;
  }
  for (double x = 0.5; x < 2.0; x += 1e-5) {
    const double expected = std::log(x);
    ASSERT_NEAR(fixed_log(x), expected, 2.0 * std::fabs(std::nextafter(expected, HUGE_VAL) - expected) + 1e-300)
        << "x = " << x;
  }
  EXPECT_EQ(fixed_log(1.0), 0.0);
  EXPECT_EQ(fixed_log(0.0), -HUGE_VAL);
  EXPECT_TRUE(std::isnan(fixed_log(-1.0)));
}

}  // namespace
}  // namespace siteboot
