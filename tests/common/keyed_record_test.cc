/*
 * Checks a text format of lines whose fields are separated by tabs, with an optional header line
 * before them. keyed_line_text writes a line, read_keyed_record splits a text into header and
 * numbered lines, and number_of turns one field into a number or throws a run_error that starts
 * with the place it is given. The first test takes a record through writing, reading and writing
 * again.
 */
#include "common/keyed_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/run_error.h"

namespace {

using common::keyed_line_text;
using common::keyed_record;
using common::read_keyed_record;

TEST(KeyedRecord, WrittenLinesReadBackToTheSameFields) {
  // A last field may hold tabs (a command line, a message): it comes back
  // whole through after_fields, and empty fields keep their place.
  const std::string text = "record 1\n" + keyed_line_text({"seed", "17"}) + keyed_line_text({"charts", ""}) +
                           keyed_line_text({"command", "run --a\tb"}) +
                           keyed_line_text(std::vector<std::string>{"station", "KAR", "c", "", "x y"});
  // Pins the format itself: one tab between fields and a line end after the last, so an empty last
  // field leaves a tab at the end of its line.
  EXPECT_EQ(text, "record 1\nseed\t17\ncharts\t\ncommand\trun --a\tb\nstation\tKAR\tc\t\tx y\n");
  const keyed_record record = read_keyed_record(text, true);
  ASSERT_EQ(record.header, "record 1");
  ASSERT_EQ(record.lines.size(), 4u);
  EXPECT_EQ(record.lines[0].fields, (std::vector<std::string>{"seed", "17"}));
  // Numbers start at 1 and count the header, so the first line after it is number 2.
  EXPECT_EQ(record.lines[0].number, 2u);
  EXPECT_EQ(record.lines[1].fields, (std::vector<std::string>{"charts", ""}));
  EXPECT_EQ(record.lines[2].key(), "command");
  // The tab inside the command splits it into further fields; after_fields(1) takes the text
  // behind the first field, with that tab still in it.
  EXPECT_EQ(record.lines[2].after_fields(1), "run --a\tb");
  EXPECT_EQ(record.lines[3].fields, (std::vector<std::string>{"station", "KAR", "c", "", "x y"}));
  EXPECT_EQ(record.lines[3].number, 5u);

  // And a record read writes back to the same text.
  std::string again = *record.header + "\n";
  // Joining all fields with tabs restores the command too, although it was split at its own tab.
  for (const common::keyed_line& line : record.lines) again += keyed_line_text(line.fields);
  EXPECT_EQ(again, text);
}

TEST(KeyedRecord, SplitsLinesAsTheyWereWritten) {
  struct row {
    const char* name;
    std::string text;
    bool with_header;
    std::optional<std::string> header;
    std::vector<std::string> lines;
  };
  // The header is nullopt when the text is empty, which differs from an empty header line. A final
  // line end closes the last line and does not start an empty one.
  const std::vector<row> rows = {
      {"empty text, no header", "", true, std::nullopt, {}},
      {"header alone without line end", "h", true, "h", {}},
      {"last line without line end counts", "h\na\tb", true, "h", {"a\tb"}},
      {"blank line kept, nothing after the last line end", "a\n\nb\n", false, std::nullopt, {"a", "", "b"}},
      {"carriage return kept in the line", "a\tb\r\n", false, std::nullopt, {"a\tb\r"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const keyed_record record = read_keyed_record(r.text, r.with_header);
    EXPECT_EQ(record.header, r.header);
    std::vector<std::string> lines;
    for (const common::keyed_line& line : record.lines) lines.push_back(line.text);
    EXPECT_EQ(lines, r.lines);
  }
  // Skipping more fields than the line has gives an empty text and does not throw.
  EXPECT_EQ(read_keyed_record("x\n", false).lines.at(0).after_fields(2), "");
}

TEST(KeyedRecord, NumbersAreTheWholeField) {
  EXPECT_EQ(common::number_of<std::int32_t>("-12", "f"), -12);
  EXPECT_EQ(common::number_of<std::uint64_t>("18446744073709551615", "f"), 18446744073709551615ull);
  EXPECT_EQ(common::number_of<double>("0.25", "f"), 0.25);
  struct row {
    std::string text;
    std::string message;
  };
  // Blanks, a plus sign and a value beyond the type are refused with the same wording. A long
  // field is cut in the message: of 100 characters the first 80 are shown, followed by "...".
  const std::vector<row> rows = {
      {"12 ", "plan, line 3: '12 ' is no number"},
      {"", "plan, line 3: '' is no number"},
      {"+1", "plan, line 3: '+1' is no number"},
      {"99999999999", "plan, line 3: '99999999999' is no number"},
      {std::string(100, '7'), "plan, line 3: '" + std::string(80, '7') + "...' is no number"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    try {
      common::number_of<std::int32_t>(r.text, "plan, line 3");
      // Reached only when the text was accepted, which would otherwise go unnoticed.
      ADD_FAILURE() << "read as a number";
    } catch (const common::run_error& problem) {
      EXPECT_EQ(std::string(problem.what()), r.message);
    }
  }
}

}  // namespace
