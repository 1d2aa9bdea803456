/*
 * Pins down, character by character, the fixed-width number fields and the column header text that
 * output lines are built from. The functions append to a string the caller owns, so a line grows
 * by one call after another and the order of calls is the order of the fields. A number that does
 * not fit turns its whole field into asterisks and keeps the width, so later columns stay in
 * place.
 */
#include "common/fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace common {

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float float_max = std::numeric_limits<float>::max();

TEST(AppendFixed, RoundsTheExactValueAndRightJustifies) {
  struct row {
    float value;
    int width, decimals;
    std::string expected;
  };
  // Widths count every character: 999999936 has 9 digits, a point and 6 decimals and fills 16,
  // while 1.0e9 needs 17 and becomes asterisks. The exact tie 0.0078125 is 7812.5 millionths and
  // goes to the even 7812; 0.0234375 is 23437.5 and goes to 23438. Whether the leading zero may be
  // dropped is settled after rounding: 0.9996 with 3 decimals is 1.000, whose 1 has to stay, so
  // width 4 fails where 0.125 still fits as .125.
  const row rows[] = {
      // value          width dec  field
      {0.01f, 16, 6, "        0.010000"},
      {0.0123456f, 16, 6, "        0.012346"},
      {1.0f, 16, 6, "        1.000000"},
      {-9990000.0f, 16, 6, " -9990000.000000"},
      {0.0f, 16, 6, "        0.000000"},
      // Exact ties go to the even digit: 0.0078125 and 0.0234375 are exact floats.
      {0.0078125f, 16, 6, "        0.007812"},
      {0.0234375f, 16, 6, "        0.023438"},
      {0.5f, 3, 0, "  0"},
      {1.5f, 3, 0, "  2"},
      {2.5f, 3, 0, "  2"},
      {-2.5f, 3, 0, " -2"},
      // The float's exact binary value, not its shortest decimal.
      {0.1f, 16, 10, "    0.1000000015"},
      {16777216.0f, 16, 1, "      16777216.0"},
      // A minus sign on every negative value, also one that rounds to zero.
      {-0.0f, 16, 6, "       -0.000000"},
      {-0.0000001f, 16, 6, "       -0.000000"},
      {-0.0000005f, 16, 6, "       -0.000000"},  // just below half a unit as a float
      {-0.0000006f, 16, 6, "       -0.000001"},
      {12.3456f, 8, 3, "  12.346"},
      // Fills the field exactly, then too wide for it.
      {999999936.0f, 16, 6, "999999936.000000"},
      {1.0e9f, 16, 6, "****************"},
      {1.0e8f, 16, 6, "100000000.000000"},
      {-99999992.0f, 16, 6, "-99999992.000000"},
      {-1.0e8f, 16, 6, "****************"},
      {float_max, 16, 6, "****************"},
      {float_max, 50, 6, "    340282346638528859811704183484516925440.000000"},
      {-float_max, 47, 6, "-340282346638528859811704183484516925440.000000"},
      // More digits than a 16-character field ever needs.
      {float_max, 80, 30, "          340282346638528859811704183484516925440.000000000000000000000000000000"},
      {-float_max, 70, 30, "**********************************************************************"},
      // The zero before the point gives way first when the field is narrow.
      {-0.125f, 5, 3, "-.125"},
      {-0.125f, 6, 3, "-0.125"},
      {0.125f, 5, 3, "0.125"},
      {0.125f, 4, 3, ".125"},
      {0.125f, 3, 3, "***"},
      {-0.0004f, 5, 3, "-.000"},
      {-0.5f, 4, 3, "****"},
      {0.9996f, 5, 3, "1.000"},
      {0.9996f, 4, 3, "****"},
      {1.5f, 4, 3, "****"},
      {0.0f, 7, 6, ".000000"},
      {0.0f, 6, 6, "******"},
      {-0.4f, 2, 0, "-0"},
      {-0.4f, 1, 0, "*"},
      // NaN and the infinities as words, Inf where Infinity does not fit.
      {nan, 16, 6, "             NaN"},
      {-nan, 16, 6, "             NaN"},
      {nan, 3, 3, "NaN"},
      {nan, 2, 0, "**"},
      {inf, 16, 6, "        Infinity"},
      {-inf, 16, 6, "       -Infinity"},
      {inf, 8, 3, "Infinity"},
      {-inf, 8, 3, "    -Inf"},
      {inf, 5, 3, "  Inf"},
      {inf, 3, 3, "Inf"},
      {-inf, 4, 3, "-Inf"},
      {-inf, 3, 3, "***"},
      {inf, 2, 3, "**"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("value " + std::to_string(r.value) + " width " + std::to_string(r.width) + " decimals " +
                 std::to_string(r.decimals));
    // The text already in the line must survive, also when the field overflows, so the result is
    // compared together with this prefix.
    std::string line = "x|";
    append_fixed(line, r.value, r.width, r.decimals);
    EXPECT_EQ(line, "x|" + r.expected);
  }
}

TEST(AppendFixed, Real16IsSixteenCharactersWithSixDecimals) {
  std::string line;
  append_real16(line, 0.0123456f);
  append_real16(line, -9990000.0f);
  // No separator is added between fields: the blank before the minus sign is padding, as
  // -9990000.000000 takes 15 of its 16 characters.
  EXPECT_EQ(line, "        0.012346 -9990000.000000");
}

TEST(AppendInteger, RightJustifiedOrAsterisks) {
  struct row {
    std::int64_t value;
    int width;
    std::string expected;
  };
  // The minus sign takes a place of its own: -999999 fills width 7 and -1000000 overflows it. The
  // smallest 64-bit value has no positive counterpart in its type, so it shows that the digits are
  // formed without overflow; it needs 20 characters, hence one blank at width 21.
  const row rows[] = {
      // value                width field
      {0, 1, "0"},
      {7, 2, " 7"},
      {-7, 2, "-7"},
      {-7, 1, "*"},
      {24, 2, "24"},
      {100, 2, "**"},
      {12345, 6, " 12345"},
      {123456, 6, "123456"},
      {1234567, 6, "******"},
      {9999999, 7, "9999999"},
      {10000000, 7, "*******"},
      {-999999, 7, "-999999"},
      {-1000000, 7, "*******"},
      {std::numeric_limits<std::int64_t>::max(), 19, "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), 21, " -9223372036854775808"},
      {std::numeric_limits<std::int64_t>::min(), 19, "*******************"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("value " + std::to_string(r.value) + " width " + std::to_string(r.width));
    std::string line = "x|";
    append_integer(line, r.value, r.width);
    EXPECT_EQ(line, "x|" + r.expected);
  }
}

TEST(AppendTwoDigits, LeadingZeroOrTwoAsterisks) {
  struct row {
    std::int64_t value;
    const char* expected;
  };
  // Both 100 and -1 give two asterisks, so the field is two characters wide for values outside 0
  // to 99 too.
  const row rows[] = {{0, "00"}, {6, "06"}, {9, "09"}, {10, "10"}, {99, "99"}, {100, "**"}, {-1, "**"}};
  for (const row& r : rows) {
    SCOPED_TRACE("value " + std::to_string(r.value));
    std::string line = "f";
    append_two_digits(line, r.value);
    EXPECT_EQ(line, std::string("f") + r.expected);
  }
}

TEST(TrimRight, RemovesOnlyTrailingBlanks) {
  struct row {
    const char* line;
    const char* expected;
  };
  // Only the blank counts as trailing space: a tab stays and also shields whatever stands before
  // it.
  const row rows[] = {{"", ""}, {"   ", ""}, {"ab", "ab"}, {"ab  ", "ab"}, {" a b ", " a b"}, {"a\t ", "a\t"}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::string("line '") + r.line + "'");
    std::string line = r.line;
    trim_right(line);
    EXPECT_EQ(line, r.expected);
  }
}

TEST(AppendText, KeepsTheCodeAsStored) {
  std::string line = " ";
  append_text(line, "AB ");
  append_real16(line, 1.0f);
  // Nine blanks follow the code: its own stored one and the eight that pad 1.000000 to 16
  // characters.
  EXPECT_EQ(line, " AB         1.000000");
}

TEST(ColumnHeader, NamesWithRoleAndTypeSeparatedBySingleBlanks) {
  std::string line;
  append_column(line, "station", column_role::hdr, column_type::string);
  EXPECT_EQ(line, "station@hdr:string");
  // The separating blank comes before a column and only when the line already holds text, so the
  // first column above starts without one.
  append_column(line, "hour", column_role::hdr, column_type::integer);
  append_column(line, "msd", column_role::body, column_type::real);
  EXPECT_EQ(line, "station@hdr:string hour@hdr:integer msd@body:real");
}

TEST(ColumnHeader, HundredBinColumnsFromF00ToF99) {
  std::string line;
  append_bin_columns(line);
  // Each name such as f00@body:real has 13 characters, and 99 blanks separate the 100 names, which
  // makes 1399 with no blank at either end.
  EXPECT_EQ(line.size(), 100u * 13u + 99u);
  EXPECT_EQ(line.substr(0, 41), "f00@body:real f01@body:real f02@body:real");
  EXPECT_NE(line.find(" f09@body:real f10@body:real "), std::string::npos);
  EXPECT_EQ(line.substr(line.size() - 27), "f98@body:real f99@body:real");
}

}  // namespace

}  // namespace common
