/*
 * Holds several readers of free-format records to the same results. The general reader knows every
 * form, such as repeats, empty fields, quotes, a slash or records over several lines; the fast
 * paths take only plain one-line records and refuse the rest. Tables of texts run through the
 * public readers and compare outcome and stored items after each read, further tests fix which
 * lines each fast path accepts, and a random test compares the values bit for bit. The last test
 * covers the time series reader, which treats a line ending in a comma differently and counts such
 * lines.
 */
#include "common/free_record.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "common/input_records.h"
#include "tests/support/test_support.h"

namespace common {

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

const char* outcome_name(record_outcome outcome) {
  switch (outcome) {
    case record_outcome::ok: return "ok";
    case record_outcome::bad: return "bad";
    case record_outcome::end: return "end";
  }
  // Reached only for a value outside the enumerators above; an enumerator added later without a
  // case would print as this mark too.
  return "?";
}

// NaN never equals itself, so two NaNs count as the same whatever their bits. All other values are
// compared by their bits, which tells -0.0 from 0.0 where == would not; a reader that loses the
// sign of a zero is caught.
bool same_float(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// A time series record: year, month, day, hour (integers) and the value.
struct series_record {
  // No item starts at a value that most rows would store, so an item the reader left alone still
  // shows -1 in the comparison.
  std::int32_t year = -1, month = -1, day = -1, hour = -1;
  float value = -1.0f;
};

std::string record_text(const series_record& r) {
  return std::to_string(r.year) + " " + std::to_string(r.month) + " " + std::to_string(r.day) + " " +
         std::to_string(r.hour) + " " + std::to_string(r.value);
}

struct read_result {
  record_outcome outcome;
  series_record items;  // all items after the read; -1 where none was stored yet
};

// Every case runs through both readers: the one the programs use, whose fast
// path takes plain one-line records, and the general reader alone.
struct named_reader {
  const char* name;
  // One plain signature lets a table row hold any of the readers; a reader that takes its items as
  // separate arguments needs a wrapper to fit in.
  record_outcome (*read)(text_source&, std::span<const value_ref>);
};
constexpr named_reader readers[] = {{"fast path first", read_free_record},
                                    {"general reader", read_free_record_general}};

// The reader of long time series files, whose fast path is written out for
// the record's shape; the items are those of a series_record.
record_outcome read_series_shape(text_source& source, std::span<const value_ref> items) {
  // The casts check nothing: the items must be four 32-bit integers and then a float, in this
  // order. Any other list would be written through the wrong type, which is why this reader stands
  // only in the table used for series records.
  return read_free_record_of(source, *static_cast<std::int32_t*>(items[0].target),
                             *static_cast<std::int32_t*>(items[1].target), *static_cast<std::int32_t*>(items[2].target),
                             *static_cast<std::int32_t*>(items[3].target), *static_cast<float*>(items[4].target));
}
// Kept apart from the table above because the third reader fits only the shape of a series_record,
// while the test of texts and logicals passes items of other kinds.
constexpr named_reader series_readers[] = {{"fast path first", read_free_record},
                                           {"general reader", read_free_record_general},
                                           {"fast path for the record's shape", read_series_shape}};

// Reads the text record by record, as a reading loop does, and compares each
// outcome and the items after it; after the listed reads the next one ends.
void expect_reads(const std::string& text, const std::vector<read_result>& expected) {
  for (const named_reader& reader : series_readers) {
    SCOPED_TRACE(reader.name);
    text_source source = text_source::from_text(text);
    // The record lives across all reads of one text and the items point into it, so values carry
    // over from one record to the next. After 2000 1 1 6 5.25, the text 2001,,,12, and then -1.5
    // must give 2001 1 1 12 -1.5, with month and day left from the record before.
    series_record r;
    const std::array<value_ref, 5> items{ref(r.year), ref(r.month), ref(r.day), ref(r.hour), ref(r.value)};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("read " + std::to_string(i + 1));
      const record_outcome outcome = reader.read(source, items);
      EXPECT_STREQ(outcome_name(outcome), outcome_name(expected[i].outcome));
      const series_record& e = expected[i].items;
      // Items are compared after a bad or ended read as well, because what was stored before the
      // read stopped stays in place and is part of the expected result.
      EXPECT_TRUE(r.year == e.year && r.month == e.month && r.day == e.day && r.hour == e.hour &&
                  same_float(r.value, e.value))
          << "items " << record_text(r) << ", expected " << record_text(e);
    }
    // One read more than listed must find the end. This shows that dropped text, such as the rest
    // of a line after a full record, does not come back as another record.
    EXPECT_STREQ(outcome_name(reader.read(source, items)), "end");
  }
}

constexpr record_outcome ok = record_outcome::ok;
constexpr record_outcome bad = record_outcome::bad;
constexpr record_outcome end = record_outcome::end;

TEST(ReadFreeRecord, SeparatorsAndLines) {
  const series_record first{2000, 1, 1, 6, 5.25f};
  const series_record second{2001, 2, 3, 12, -1.5f};
  struct row {
    const char* label;
    std::string text;
    std::vector<read_result> reads;
  };
  // Each row lists the reads up to the end; an empty list means that the very first read ends, as
  // for a file of blank lines. A record is complete once its five items are filled, and whatever
  // follows on that line is dropped, so 99 extra words causes no failure. Until then a line end
  // only separates values. The D exponent is read like an E: 525D-2 is 5.25.
  const row rows[] = {
      {"blanks", "2000 1 1 6 5.25\n", {{ok, first}}},
      {"commas", "2000,1,1,6,5.25\n", {{ok, first}}},
      {"commas with blanks", "  2000 , 1,1 ,6,   5.25  \n", {{ok, first}}},
      {"tabs", "\t2000\t1\t1\t6\t5.25\n", {{ok, first}}},
      {"last line without line end", "2000 1 1 6 5.25", {{ok, first}}},
      {"CR LF", "2000 1 1 6 5.25\r\n2001 2 3 12 -1.5\r\n", {{ok, first}, {ok, second}}},
      {"over two lines", "2000 1 1\n6 5.25\n2001 2 3 12 -1.5\n", {{ok, first}, {ok, second}}},
      {"one value a line", "2000\n1\n1\n6\n5.25\n", {{ok, first}}},
      {"comma at a line end", "2000,1,1,\n6,5.25\n", {{ok, first}}},
      {"blank lines passed over", "\n\n   \n2000 1\n\n1 6 5.25\n\n2001 2 3 12 -1.5\n\n", {{ok, first}, {ok, second}}},
      {"rest of the line dropped", "2000 1 1 6 5.25 99 extra words\n2001 2 3 12 -1.5 , 7\n",
       {{ok, first}, {ok, second}}},
      {"rest of a later line dropped", "2000 1 1\n6 5.25 7 8\n2001 2 3 12 -1.5\n", {{ok, first}, {ok, second}}},
      {"float takes an integer", "2000 1 1 6 5\n", {{ok, {2000, 1, 1, 6, 5.0f}}}},
      {"signs", "+2000 -1 1 +6 -5.25\n", {{ok, {2000, -1, 1, 6, -5.25f}}}},
      {"D exponent", "2000 1 1 6 525D-2\n", {{ok, first}}},
      {"NaN", "2000 1 1 6 NaN\n", {{ok, {2000, 1, 1, 6, nan}}}},
      {"Infinity", "2000 1 1 6 -Infinity\n2001 2 3 12 inf\n",
       {{ok, {2000, 1, 1, 6, -inf}}, {ok, {2001, 2, 3, 12, inf}}}},
      {"empty file", "", {}},
      {"only blank lines", "\n  \n\t\n", {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    expect_reads(r.text, r.reads);
  }
}

TEST(ReadFreeRecord, RepeatsEmptyFieldsAndSlash) {
  struct row {
    const char* label;
    std::string text;
    std::vector<read_result> reads;
  };
  // A repeat count hands the same value to the next items, each in its own kind: 2*6 over hour and
  // value stores 6 and 6.0. A count that runs past the record is cut, so 9*3 fills five items and
  // the other four do not spill into the next record. A count without a value, as in 3*, skips
  // that many items and leaves them as they were. A slash ends the record with the outcome ok, and
  // the remaining items keep their values too.
  const row rows[] = {
      {"repeat", "2000 3*1 5.25\n", {{ok, {2000, 1, 1, 1, 5.25f}}}},
      {"repeats side by side", "2*7,2*8 1\n", {{ok, {7, 7, 8, 8, 1.0f}}}},
      {"repeat filling the record", "5*3\n", {{ok, {3, 3, 3, 3, 3.0f}}}},
      {"repeat longer than the record", "9*3\n2001 2 3 12 -1.5\n", {{ok, {3, 3, 3, 3, 3.0f}}, {ok, {2001, 2, 3, 12, -1.5f}}}},
      {"repeat of one", "1*2000 1 1 6 5.25\n", {{ok, {2000, 1, 1, 6, 5.25f}}}},
      {"repeat across items of both kinds", "2000 1 1 2*6\n", {{ok, {2000, 1, 1, 6, 6.0f}}}},
      {"repeated empty values", "2000 3* 5.25\n", {{ok, {2000, -1, -1, -1, 5.25f}}}},
      {"empty fields between commas", "2000,,,6,5.25\n", {{ok, {2000, -1, -1, 6, 5.25f}}}},
      {"empty field with blanks", "2000, ,1,6,5.25\n", {{ok, {2000, -1, 1, 6, 5.25f}}}},
      {"empty first field", ",1,1,6,5.25\n", {{ok, {-1, 1, 1, 6, 5.25f}}}},
      {"empty fields keep the previous record's values", "2000 1 1 6 5.25\n2001,,,12,\n-1.5\n",
       {{ok, {2000, 1, 1, 6, 5.25f}}, {ok, {2001, 1, 1, 12, -1.5f}}}},
      {"slash ends the record early", "2000 1 /\n2001 2 3 12 -1.5\n",
       {{ok, {2000, 1, -1, -1, -1.0f}}, {ok, {2001, 2, 3, 12, -1.5f}}}},
      {"slash after a comma", "2000,1,/ 7 8\n", {{ok, {2000, 1, -1, -1, -1.0f}}}},
      {"slash right after a value", "2000 1 1/7\n", {{ok, {2000, 1, 1, -1, -1.0f}}}},
      {"slash at the start", "/\n2000 1 1 6 5.25\n", {{ok, {-1, -1, -1, -1, -1.0f}}, {ok, {2000, 1, 1, 6, 5.25f}}}},
      {"slash on a later line", "2000 1\n1 /\n", {{ok, {2000, 1, 1, -1, -1.0f}}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    expect_reads(r.text, r.reads);
  }
}

TEST(ReadFreeRecord, BadValuesAndTheEndOfTheFile) {
  const series_record next{2001, 2, 3, 12, -1.5f};
  struct row {
    const char* label;
    std::string text;
    std::vector<read_result> reads;
  };
  // A bad value stops the record where it stands: items before it are stored, it and those after
  // it are not, and reading resumes on the line after the one that held it. For 2000 1, then 1 x
  // 5, the next record starts at 2001. When the file ends inside a record, the values read so far
  // stay stored: 2001 2 and then 3 replace year, month and day, while hour 6 and value 5.25 remain
  // from the record before.
  const row rows[] = {
      {"decimal point in an integer", "2000 1 1 6.5 5.25\n2001 2 3 12 -1.5\n",
       {{bad, {2000, 1, 1, -1, -1.0f}}, {ok, next}}},
      {"exponent in an integer", "2000 1 1 6e0 5.25\n", {{bad, {2000, 1, 1, -1, -1.0f}}}},
      {"header line of words", "year month day hour value\n2001 2 3 12 -1.5\n", {{bad, {-1, -1, -1, -1, -1.0f}}, {ok, next}}},
      {"letters in a float", "2000 1 1 6 5.2x5 1 2\n2001 2 3 12 -1.5\n", {{bad, {2000, 1, 1, 6, -1.0f}}, {ok, next}}},
      {"bad value on a later line", "2000 1\n1 x 5\n2001 2 3 12 -1.5\n", {{bad, {2000, 1, 1, -1, -1.0f}}, {ok, next}}},
      {"quoted text for a number", "2000 1 1 '6' 5.25\n2001 2 3 12 -1.5\n", {{bad, {2000, 1, 1, -1, -1.0f}}, {ok, next}}},
      {"repeat count zero", "2000 0*1 5.25\n2001 2 3 12 -1.5\n", {{bad, {2000, -1, -1, -1, -1.0f}}, {ok, next}}},
      {"repeat of a bad value", "2000 3*x\n2001 2 3 12 -1.5\n", {{bad, {2000, -1, -1, -1, -1.0f}}, {ok, next}}},
      {"asterisk without count", "2000 *1\n2001 2 3 12 -1.5\n", {{bad, {2000, -1, -1, -1, -1.0f}}, {ok, next}}},
      {"bad records one after another", "a\nb\n2001 2 3 12 -1.5\nc\n",
       {{bad, {-1, -1, -1, -1, -1.0f}}, {bad, {-1, -1, -1, -1, -1.0f}}, {ok, next}, {bad, next}}},
      {"end inside a record", "2000 1 1", {{end, {2000, 1, 1, -1, -1.0f}}}},
      {"end inside a record over lines", "2000 1 1 6 5.25\n2001 2\n\n3\n",
       {{ok, {2000, 1, 1, 6, 5.25f}}, {end, {2001, 2, 3, 6, 5.25f}}}},
      {"end after a trailing comma", "2000 1 1 6,\n", {{end, {2000, 1, 1, 6, -1.0f}}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    expect_reads(r.text, r.reads);
  }
}

// A station record: code (3 characters), a logical and a longitude.
TEST(ReadFreeRecord, TextsAndLogicals) {
  struct row {
    const char* label;
    std::string text;
    record_outcome outcome;
    const char* code;  // as held, 3 characters
    bool flag;
    float lon;
  };
  // Codes are cut or padded with blanks to 3 characters, after doubled marks are joined: 'it''s'
  // is it's and is kept as it'. A line end inside quotes adds no character, so A and B on two
  // lines give AB. In the rows that stop early the expected true, -1 and zzz are the starting
  // values set below and not something read; AB/ F 9 leaves the flag true because nothing after
  // the slash is looked at.
  const row rows[] = {
      {"bare code cut", "ABCD T 1.5\n", ok, "ABC", true, 1.5f},
      {"bare code padded", "AB .false. 2\n", ok, "AB ", false, 2.0f},
      {"apostrophes", "'A B' t 1\n", ok, "A B", true, 1.0f},
      {"quotation marks", "\"xy\" .True. 1\n", ok, "xy ", true, 1.0f},
      {"doubled mark", "'''a' F 0\n", ok, "'a ", false, 0.0f},
      {"doubled mark cut", "'it''s' F 0\n", ok, "it'", false, 0.0f},
      {"comma and slash inside quotes", "'A,/' T 0\n", ok, "A,/", true, 0.0f},
      {"quoted then comma", "'AB',T,3\n", ok, "AB ", true, 3.0f},
      {"empty quoted text", "'' T 0\n", ok, "   ", true, 0.0f},
      {"quoted text over a line end", "'A\nB' T 0\n", ok, "AB ", true, 0.0f},
      {"repeated quoted text", "1*'AB' T 0\n", ok, "AB ", true, 0.0f},
      {"logical word", "ABC Tuesday 0\n", ok, "ABC", true, 0.0f},
      {"bare code ends at a slash", "AB/ F 9\n", ok, "AB ", true, -1.0f},
      {"bare code ends at a comma", "AB,F,9\n", ok, "AB ", false, 9.0f},
      {"numbers make a code", "123 T 0\n", ok, "123", true, 0.0f},
      {"logical not T or F", "ABC 1 0\n", bad, "ABC", true, -1.0f},
      {"quoted logical", "ABC 'T' 0\n", bad, "ABC", true, -1.0f},
      {"text glued to a closing mark", "'AB'C T 0\n", bad, "zzz", true, -1.0f},
      {"quoted text never closed", "'AB T 0\n", end, "zzz", true, -1.0f},
  };
  for (const named_reader& reader : readers) {
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(reader.name) + ": " + r.label);
      fixed_text<3> code;
      // Each row starts from this marker, so a code that was never stored cannot pass for one left
      // by another row.
      assign_text(code, "zzz");
      bool flag = true;
      float lon = -1.0f;
      const std::array<value_ref, 3> items{ref(code), ref(flag), ref(lon)};
      text_source source = text_source::from_text(r.text);
      EXPECT_STREQ(outcome_name(reader.read(source, items)), outcome_name(r.outcome));
      EXPECT_EQ(code.padded(), r.code);
      EXPECT_EQ(flag, r.flag);
      EXPECT_EQ(lon, r.lon);
    }
  }
}

// Which lines the fast path takes whole, in both its forms; all others go to
// the general reader, which the tables above hold to the same results.
TEST(ReadPlainRecord, TakesOnlyPlainOneLineRecords) {
  // A false here does not mean a bad record, only that the line is left to the general reader:
  // 2000 1 1 6 +5.25 is valid but refused, and so is 6.5 as an hour, which the general reader then
  // reports as bad. Text after the fifth value does not matter, as the third row shows. The number
  // of 20 digits is about 8.9e19 and the largest unsigned 64-bit value about 1.8e19, so a sum of
  // its digits would wrap and could look small.
  const struct {
    const char* line;
    bool plain;
  } rows[] = {
      {"2000 1 1 6 5.25", true},
      {"2000,1,1,6,5.25", true},
      {" 2000 , 1 ,1,6 , -5.25e-1 and more", true},
      {"2000 1 1 6 .5", true},
      {"2000 1 1 6", false},               // goes on over the next line
      {"2000 1 1 6 5.25D0", false},        // D exponent
      {"2000 1 1 6 +5.25", false},         // plus sign on a real
      {"2000 1 1 6 NaN", false},           // words
      {"2000 1 1 6 1e40", false},          // beyond the float range
      {"2000 1 1 6.5 5.25", false},        // a bad record is told by the general reader
      {"2000 1 1 6 5.25/", false},         // slash
      {"2000,,1 6 5.25", false},           // empty field
      {",2000 1 1 6 5.25", false},         // leading comma
      {"2*2000 1 6 5.25", false},          // repeat
      {"2000 1 1 6 '5.25'", false},        // quote
      {"12345678901 1 1 6 5.25", false},   // more than 10 digits
      {"88888888888888888888 1 1 6 5.25", false},  // more digits than a 64-bit sum holds
      {"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    series_record r;
    const std::array<value_ref, 5> items{ref(r.year), ref(r.month), ref(r.day), ref(r.hour), ref(r.value)};
    // Only the answer is compared; the list form and the separate-argument form must accept
    // exactly the same lines.
    EXPECT_EQ(read_plain_record(row.line, items), row.plain);
    EXPECT_EQ(read_plain_values(row.line, r.year, r.month, r.day, r.hour, r.value), row.plain);
  }
}

// Plain values of many shapes read the same through the fast path, in both
// its forms, and the general reader, bit for bit.
TEST(ReadPlainRecord, ReadsValuesLikeTheGeneralReader) {
  tests::test_random random(99);
  for (int i = 0; i < 20000; ++i) {
    std::string digits = std::to_string(random.below(100000000));
    const std::size_t point = random.below(static_cast<std::uint32_t>(digits.size() + 2));
    // With the digits 123, position 0 gives .123 and position 3 gives 123. with the point at the
    // end; a draw beyond the length leaves a number without a point.
    if (point <= digits.size()) digits.insert(point, ".");
    // The cast to int comes before the subtraction, so that a small draw gives a negative
    // exponent: 3 becomes e-7.
    if (random.below(4) == 0) digits += "e" + std::to_string(static_cast<int>(random.below(20)) - 10);
    // The integer after the float shows that a reader stopped at the right place in the first
    // value. The sign may also stand before a zero, which same_float checks by its bits.
    const std::string line = (random.below(2) ? "-" : "") + digits + " " + std::to_string(random.below(30000)) + "\n";
    SCOPED_TRACE(line);
    // Every reader gets variables of its own, so one that reports success without storing anything
    // shows -1 and cannot borrow a result from another.
    float fast_value = -1.0f, general_value = -1.0f;
    std::int32_t fast_count = -1, general_count = -1;
    const std::array<value_ref, 2> fast_items{ref(fast_value), ref(fast_count)};
    const std::array<value_ref, 2> general_items{ref(general_value), ref(general_count)};
    text_source general_source = text_source::from_text(line);
    ASSERT_EQ(read_free_record_general(general_source, general_items), record_outcome::ok);
    // The view leaves out the line end, since the fast paths take a single line, but it points
    // into the same string, so the byte right after the view is still the line feed. The strictest
    // reader below needs such a byte to end the last value; a copy without it, or a view cut
    // inside a number, would break that condition.
    const std::string_view plain_line(line.data(), line.size() - 1);
    const bool plain = read_plain_record(plain_line, fast_items);
    // A refused line is no failure here, as random digits and exponents may fall outside what the
    // fast path takes; values are compared only when it accepts.
    if (plain) {
      ASSERT_TRUE(same_float(fast_value, general_value)) << fast_value << " vs " << general_value;
      ASSERT_EQ(fast_count, general_count);
    }
    float shaped_value = -1.0f;
    std::int32_t shaped_count = -1;
    // The two forms must also agree on refusing, so the result is compared with plain and not
    // merely tested for true.
    ASSERT_EQ(read_plain_values(plain_line, shaped_value, shaped_count), plain);
    if (plain) {
      ASSERT_TRUE(same_float(shaped_value, general_value)) << shaped_value << " vs " << general_value;
      ASSERT_EQ(shaped_count, general_count);
    }
    float terminated_value = -1.0f;
    std::int32_t terminated_count = -1;
    if (read_terminated_values(plain_line, terminated_value, terminated_count)) {
      // Acceptance goes one way only: this reader may refuse lines that the plain one takes, but
      // must not take a line that the plain one refuses.
      ASSERT_TRUE(plain);
      ASSERT_TRUE(same_float(terminated_value, general_value)) << terminated_value << " vs " << general_value;
      ASSERT_EQ(terminated_count, general_count);
    }
  }
}

// The strictest fast path takes the common lines of a time series and leaves
// every other form to the readers that know it; what it takes, it reads as
// they do. Each line is followed by a byte that ends any value, as lines
// that text_source hands out are.
TEST(ReadTerminatedValues, TakesSpaceSeparatedShortValuesOnly) {
  // A float has 24 significant bits, so 16777216, which is 2^24, is exact, while 16777217 would
  // have to be rounded and is refused. A lone point or minus sign has no digits and is refused as
  // well. The last value has to be followed by a space or the end of the line: more words after a
  // space are fine, a tab is not.
  const struct {
    const char* line;
    bool taken;
  } rows[] = {
      {"2000 1 1 6 5.25", true},
      {"  2000   12 31 23   -0.5  ", true},
      {"2000 1 1 6 5.25 more words", true},  // what follows the record is not read
      {"-2000 1 1 6 16777216", true},
      {"2000 1 1 6 16777217", false},        // beyond 2^24: not exact in a float
      {"2000 1 1 6 .5", true},
      {"2000 1 1 6 5.", true},
      {"2000 1 1 6 .", false},
      {"2000 1 1 6 -", false},
      {"2000,1,1,6,5.25", false},            // commas
      {"2000\t1 1 6 5.25", false},           // a tab
      {"2000 1 1 6 5.25\t", false},
      {"+2000 1 1 6 5.25", false},           // plus sign
      {"2000 1 1 6 5.25e1", false},          // exponent
      {"2000 1 1 6 1234567890", false},      // ten digits
      {"1234567890 1 1 6 5.25", false},
      {"2000 1 1 6", false},                 // goes on over the next line
      {"2000 1 1 6 ", false},
      {"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    // The line feed is put in the string and then left out of the view, so it is the byte that
    // ends a last value such as 5.25. The string has to outlive the view, which only points into
    // it.
    const std::string text = std::string(row.line) + "\n";
    const std::string_view line(text.data(), text.size() - 1);
    series_record fast, plain;
    ASSERT_EQ(read_terminated_values(line, fast.year, fast.month, fast.day, fast.hour, fast.value), row.taken);
    if (row.taken) {
      ASSERT_TRUE(read_plain_values(line, plain.year, plain.month, plain.day, plain.hour, plain.value));
      // The integers are compared as one tuple, the float apart from them by its bits, because ==
      // would let a lost sign of zero pass.
      EXPECT_EQ(std::tie(fast.year, fast.month, fast.day, fast.hour), std::tie(plain.year, plain.month, plain.day, plain.hour));
      EXPECT_TRUE(same_float(fast.value, plain.value));
    }
  }
}

TEST(ReadFreeRecord, RepeatedQuotedTextFillsSeveralItems) {
  fixed_text<3> a, b;
  std::int32_t n = 0;
  const std::array<value_ref, 3> items{ref(a), ref(b), ref(n)};
  // The count covers the whole quoted value including its blank, so both texts are filled from one
  // field and the 4 goes to the integer.
  text_source source = text_source::from_text("2*'x y' 4\n");
  EXPECT_EQ(read_free_record(source, items), record_outcome::ok);
  EXPECT_EQ(a.padded(), "x y");
  EXPECT_EQ(b.padded(), "x y");
  EXPECT_EQ(n, 4);
}

TEST(ReadFreeRecord, ReadsFromAFileLikeFromMemory) {
  // Records spread over lines, in a file that ends without a line end.
  const tests::scratch_dir dir;
  const std::string path =
      dir.write("series.txt", "year month day hour value\r\n2000 1 1 6 5.25\r\n2000 1\r\n1 12 NaN\r\n2000 1 2 0");
  text_source source(path, "infile");
  series_record r;
  const std::array<value_ref, 5> items{ref(r.year), ref(r.month), ref(r.day), ref(r.hour), ref(r.value)};
  // A header line of words counts as one bad record and is dropped whole, so the caller has to go
  // on after a bad outcome to reach the data.
  EXPECT_EQ(read_free_record(source, items), record_outcome::bad);
  EXPECT_EQ(read_free_record(source, items), record_outcome::ok);
  EXPECT_EQ(r.value, 5.25f);
  EXPECT_EQ(read_free_record(source, items), record_outcome::ok);
  EXPECT_EQ(r.hour, 12);
  EXPECT_TRUE(std::isnan(r.value));
  // The last line has four values and no line end. The read ends instead of giving a record, yet
  // day 2 and hour 0 are already stored, so items must not be used after this outcome.
  EXPECT_EQ(read_free_record(source, items), record_outcome::end);
  EXPECT_EQ(r.day, 2);
  EXPECT_EQ(r.hour, 0);
}

}  // namespace

}  // namespace common

namespace common {
namespace {

// A CSV writer's missing value leaves a line that ends in a comma: the record
// is bad and the next line starts a new one, instead of lending it its first
// value. Records that go on over lines otherwise read as before, and both
// kinds are tallied with their first line.
TEST(ReadTimeSeriesRecord, ALineEndingInACommaMakesTheRecordBadAndTheNextLineStartsANewOne) {
  struct expected_record {
    record_outcome outcome;
    std::int32_t day;
    float value;
  };
  struct row {
    const char* name;
    std::string text;
    std::vector<expected_record> records;  // the end left out
    // Each tally holds a count and the number of the first line concerned, counted from 1; empty
    // braces mean that none was seen.
    line_tally comma_ended, continued;
  };
  const auto ok = record_outcome::ok;
  const auto bad = record_outcome::bad;
  const row rows[] = {
      {"pandas' missing value", "2012,1,10,0,\n2012,1,11,0,3.5\n", {{bad, 10, -1.0f}, {ok, 11, 3.5f}}, {1, 1}, {}},
      {"a blank or a carriage return after the comma", "2012,1,10,0, \r\n2012,1,11,0,,\n2012,1,12,0,4.5\r\n",
       {{bad, 10, -1.0f}, {bad, 11, -1.0f}, {ok, 12, 4.5f}}, {2, 1}, {}},
      // The next line starts a record of its own, bad as well (a day of 5.5).
      {"a comma-ended line within the record", "2012,1,\n10,0,5.5\n2012 1 11 0 6.5\n",
       {{bad, -1, -1.0f}, {bad, -1, -1.0f}, {ok, 11, 6.5f}}, {1, 1}, {}},
      {"a comma after the five values", "2012,1,10,0,5.5,\n", {{ok, 10, 5.5f}}, {}, {}},
      {"a record over two lines", "2012 1 10 0\n5.5\n2012 1 11 0 6.5\n2012 1 12\n0 7.5\n",
       {{ok, 10, 5.5f}, {ok, 11, 6.5f}, {ok, 12, 7.5f}}, {}, {2, 1}},
      {"a record over two lines, separated by commas", "2012,1,10,0\n5.5\n", {{ok, 10, 5.5f}}, {}, {1, 1}},
      {"blank lines before a record", "\n  \n2012 1 10 0 5.5\n\n", {{ok, 10, 5.5f}}, {}, {}},
      {"a header of words", "year,month,day,hour,value,\n2012,1,10,0,5.5\n", {{bad, -1, -1.0f}, {ok, 10, 5.5f}}, {},
       {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    text_source source = text_source::from_text(r.text);
    // One set of tallies serves all reads of a text, so counts add up over its records and start
    // from zero for the next row.
    time_series_lines lines;
    for (const expected_record& expected : r.records) {
      // Unlike the record in expect_reads, these are reset before every read, so a day or value
      // expected below comes from this record alone.
      date_hour time{-1, -1, -1, -1};
      float value = -1.0f;
      ASSERT_EQ(outcome_name(read_time_series_record(source, time, value, lines)), outcome_name(expected.outcome));
      EXPECT_EQ(time.day, expected.day);
      EXPECT_EQ(value, expected.value);
    }
    date_hour time{};
    float value = 0.0f;
    // The tallies are compared after this last read, so reaching the end must not add to them.
    EXPECT_EQ(outcome_name(read_time_series_record(source, time, value, lines)), outcome_name(record_outcome::end));
    EXPECT_EQ(lines.comma_ended.count, r.comma_ended.count);
    EXPECT_EQ(lines.comma_ended.first_line, r.comma_ended.first_line);
    EXPECT_EQ(lines.continued.count, r.continued.count);
    EXPECT_EQ(lines.continued.first_line, r.continued.first_line);
  }
}

}  // namespace
}  // namespace common
