/*
 * Checks the conversion between numbers and text in both directions. Writing gives the shortest
 * text that reads back to the same value, or a form without exponent; parse_whole reads a number
 * only if it takes up the entire text, and gives nullopt otherwise.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace common {

namespace {

TEST(NumberText, ShortestTextOfFloats) {
  struct row {
    float value;
    const char* text;
    const char* fixed;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The fixed form never uses an exponent, so small values get leading zeros and large whole ones
  // all their digits. Infinity and the sign of zero look the same in both forms.
  const row rows[] = {
      // value             shortest      fixed
      {0.1f, "0.1", "0.1"},
      {-0.0f, "-0", "-0"},
      {1.0f, "1", "1"},
      {-999.0f, "-999", "-999"},
      {1e21f, "1e+21", "1000000020040877342720"},  // a large whole number in full
      {1.5e-7f, "1.5e-07", "0.00000015"},
      {3.4028235e38f, "3.4028235e+38", "340282346638528859811704183484516925440"},
      {inf, "inf", "inf"},
      {-inf, "-inf", "-inf"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(shortest_text(r.value), r.text);
    EXPECT_EQ(shortest_fixed_text(r.value), r.fixed);
    std::string appended = "x ";
    append_shortest_text(appended, r.value);
    // The text already in the string has to stay in front of the number.
    EXPECT_EQ(appended, std::string("x ") + r.text);
  }
  EXPECT_EQ(shortest_text(std::numeric_limits<float>::quiet_NaN()), "nan");
}

TEST(NumberText, ShortestTextOfDoublesReadsBackTheSameBits) {
  const double values[] = {0.1, 1.0 / 3.0, -2.5e-300, 0.35, 6.02214076e23, std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min()};
  for (const double value : values) {
    const std::string text = shortest_text(value);
    SCOPED_TRACE(text);
    // None of the values is zero or NaN, so equality here means the same bits.
    EXPECT_EQ(parse_whole<double>(text), value);
  }
  EXPECT_EQ(shortest_text(0.35), "0.35");
  EXPECT_EQ(shortest_text(-1e-5), "-1e-05");
}

TEST(NumberText, ParseWholeTakesOnlyTheWholeText) {
  struct row {
    const char* text;
    std::optional<std::int32_t> integer;
    std::optional<double> real;
  };
  // A minus sign and leading zeros are accepted, a plus sign and blanks are not. A value too large
  // for the type gives nullopt, not the nearest limit or infinity, so 2147483648 fails as int32
  // but reads as a double.
  const row rows[] = {
      // text          int32                real
      {"42", 42, 42.0},
      {"-7", -7, -7.0},
      {"0012", 12, 12.0},
      {"2147483647", 2147483647, 2147483647.0},
      {"2147483648", std::nullopt, 2147483648.0},  // beyond int32
      {"1.5", std::nullopt, 1.5},
      {"1e3", std::nullopt, 1000.0},
      {"", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"+1", std::nullopt, std::nullopt},
      {"12a", std::nullopt, std::nullopt},
      {"1e999", std::nullopt, std::nullopt},  // beyond double
      {"0x10", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string("'") + r.text + "'");
    EXPECT_EQ(parse_whole<std::int32_t>(r.text), r.integer);
    EXPECT_EQ(parse_whole<double>(r.text), r.real);
  }
  // A view into a longer text reads only its own characters.
  const std::string_view line = "1999-2020";
  // The view has no terminator after its four characters; a parser that looked for one would run
  // on into "-2020".
  EXPECT_EQ(parse_whole<std::int32_t>(line.substr(0, 4)), 1999);
  EXPECT_EQ(parse_whole<float>("0.1"), 0.1f);
}

}  // namespace

}  // namespace common
