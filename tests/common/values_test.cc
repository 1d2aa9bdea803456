/*
 * Checks how convert_value turns the text of a setting into an integer, logical, real or
 * fixed-length text, and how fixed_text holds its characters. The conversion tests run tables of
 * rows: the target gets a known value, convert_value writes to it through ref(), and both the
 * returned bool and the target are compared. A refused text must leave the target as it was, which
 * is why refused rows expect the starting value. Texts of fixed length refuse nothing; they are
 * cut or padded with blanks.
 */
#include "common/values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace common {

namespace {

// Same float, bit for bit (tells -0 from 0); any NaN matches any NaN.
bool same_float(float a, float b) {
  // Handled first because NaNs come with many bit patterns, and the comparison of bits below would
  // tell them apart.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

TEST(ConvertValue, Integers) {
  struct row {
    const char* text;
    bool accepted;
    std::int32_t expected;  // the target's value afterwards; 55 is the value before
  };
  // The whole text must be a number: one optional sign, then at least one digit and nothing after.
  // Leading zeros do not count towards overflow, so 23 digits that mean 42 pass, while 2147483648,
  // one above the largest value, is refused.
  const row rows[] = {
      // text                  accepted  value
      {"0", true, 0},
      {"7", true, 7},
      {"+7", true, 7},
      {"-12", true, -12},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
      {"00000000000000000000042", true, 42},
      {"", false, 55},
      {"+", false, 55},
      {"-", false, 55},
      {"6.5", false, 55},  // an hour with a decimal point
      {"6.", false, 55},
      {"1e3", false, 55},
      {"12a", false, 55},
      {"0x10", false, 55},
      {"+-1", false, 55},
      {"2147483648", false, 55},
      {"-2147483649", false, 55},
      {"99999999999999999999999", false, 55},
      {"T", false, 55},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string("text '") + r.text + "'");
    // No accepted row expects 55, so a conversion that reports success without storing its result
    // also fails.
    std::int32_t target = 55;
    EXPECT_EQ(convert_value(r.text, ref(target)), r.accepted);
    EXPECT_EQ(target, r.expected);
  }
}

TEST(ConvertValue, Logicals) {
  struct row {
    const char* text;
    bool accepted;
    bool expected;
  };
  // One period may come first, then T or F in either case decides and the rest is ignored: ".t"
  // passes, "..t" does not, as its second character is no letter. Refused rows expect true because
  // the target starts as true.
  const row rows[] = {
      // text        accepted  value
      {"T", true, true},
      {"t", true, true},
      {".true.", true, true},
      {".True.", true, true},
      {".t", true, true},
      {"Tuesday", true, true},  // only the first letter decides
      {"F", true, false},
      {"f", true, false},
      {".FALSE.", true, false},
      {".false.", true, false},
      {"", false, true},
      {".", false, true},
      {"..t", false, true},
      {"1", false, true},
      {"0", false, true},
      {"yes", false, true},
      {"x.true.", false, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string("text '") + r.text + "'");
    // Start from the opposite of a false value so an accepted F shows.
    bool target = true;
    EXPECT_EQ(convert_value(r.text, ref(target)), r.accepted);
    EXPECT_EQ(target, r.expected);
  }
}

TEST(ConvertValue, Reals) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  // A float holds 55.5 exactly and no accepted row gives it, so an untouched target is recognised
  // beyond doubt.
  constexpr float before = 55.5f;
  struct row {
    const char* text;
    bool accepted;
    float expected;
  };
  // Too small and too large are treated differently: 1e-60 becomes a zero with its sign, while
  // 1e40 is refused; only a spelled-out infinity gives one. The exponent may be written with e or
  // d, and may itself be too long for an integer. Above 2^24 = 16777216 floats are 2 apart, so
  // 16777217 and 16777219 are both ties, and the neighbour with the even significand wins:
  // downwards for the first, upwards for the second.
  const row rows[] = {
      // text                     accepted  value
      {"5.25", true, 5.25f},
      {"-5.25", true, -5.25f},
      {"+1", true, 1.0f},
      {"5", true, 5.0f},  // an integer is accepted
      {"1.", true, 1.0f},
      {".5", true, 0.5f},
      {"-.5", true, -0.5f},
      {"+.5", true, 0.5f},
      {"-9990000.", true, -9990000.0f},
      {"-9990000.0", true, -9990000.0f},
      {"1e3", true, 1000.0f},
      {"1E3", true, 1000.0f},
      {"2.5e+2", true, 250.0f},
      {"25e-1", true, 2.5f},
      {"1d3", true, 1000.0f},
      {"1D-3", true, 0.001f},
      {"-2.5D+01", true, -25.0f},
      {"0.1", true, 0.1f},  // nearest float, not a truncation
      {"16777217", true, 16777216.0f},  // halfway between two floats: the even one
      {"16777219", true, 16777220.0f},
      {"3.4028235e38", true, std::numeric_limits<float>::max()},
      {"-0", true, -0.0f},
      {"1e-60", true, 0.0f},  // below the smallest float: zero, sign kept
      {"-1e-60", true, -0.0f},
      {"1e-999999999999", true, 0.0f},
      {"NaN", true, nan},
      {"nan", true, nan},
      {"-NaN", true, nan},
      {"Infinity", true, inf},
      {"infinity", true, inf},
      {"-Infinity", true, -inf},
      {"+INF", true, inf},
      {"Inf", true, inf},
      {"-inf", true, -inf},
      {"", false, before},
      {"-", false, before},
      {".", false, before},
      {"abc", false, before},
      {"1.5.3", false, before},
      {"e5", false, before},
      {"1e", false, before},
      {"1e+", false, before},
      {"1e5x", false, before},
      {"--1", false, before},
      {"1-", false, before},
      {"0x10", false, before},
      {"1q3", false, before},
      {"Infinit", false, before},
      {"Infinityx", false, before},
      {"nanx", false, before},
      {"1e40", false, before},  // beyond the largest float
      {"-1e999999999999", false, before},
      {"T", false, before},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string("text '") + r.text + "'");
    float target = before;
    EXPECT_EQ(convert_value(r.text, ref(target)), r.accepted);
    // A plain == would fail for NaN against NaN and would pass -0 for 0.
    EXPECT_TRUE(same_float(target, r.expected)) << "got " << target << ", expected " << r.expected;
  }
}

TEST(ConvertValue, TextsAreCutOrPaddedToTheirLength) {
  struct row {
    const char* text;
    const char* expected;
  };
  const row rows[] = {
      // text      held (3 characters)
      {"ABC", "ABC"},
      {"ABCD", "ABC"},
      {"AB", "AB "},
      {"A", "A  "},
      {"", "   "},
      {"A B", "A B"},
      {"1.5", "1.5"},  // any characters make a text
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string("text '") + r.text + "'");
    fixed_text<3> code;
    // Fills all three places first, so that "AB" must overwrite the z with a blank: "AB " and not
    // "ABz".
    assign_text(code, "xyz");
    EXPECT_TRUE(convert_value(r.text, ref(code)));
    EXPECT_EQ(code.padded(), r.expected);
  }
}

TEST(FixedText, StartsBlankAndIsUsedWithoutTrailingBlanks) {
  // Blank from construction on, without an assignment.
  fixed_text<160> name;
  EXPECT_EQ(name.padded(), std::string(160, ' '));
  EXPECT_EQ(name.trimmed(), "");

  assign_text(name, " dir/q station.txt ");
  // Only blanks at the end go; the one in front and the one inside belong to the text.
  EXPECT_EQ(name.trimmed(), " dir/q station.txt");
  EXPECT_EQ(name.padded().size(), 160u);

  // 170 characters for 160 places: the 150 a's and the first 10 b's are kept, the rest is cut
  // without an error.
  const std::string long_name = std::string(150, 'a') + std::string(20, 'b');
  assign_text(name, long_name);
  EXPECT_EQ(name.padded(), long_name.substr(0, 160));

  // An empty view that points nowhere, as a preset of no name may be.
  assign_text(name, std::string_view());
  // The name was full before, so any character not overwritten with a blank would show.
  EXPECT_EQ(name.padded(), std::string(160, ' '));
}

}  // namespace

}  // namespace common
