/*
 * Checks the helpers that take text apart, quote it for a shell, shorten it for messages and load
 * it from disk. Most tests walk a table of inputs and expected results. Quoting is judged by a
 * real shell, and reading by files, a FIFO and a folder made in a scratch directory. Where a
 * helper refuses its input, the test catches run_error and compares the whole message.
 */
#include "common/text_fields.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/run_error.h"
#include "tests/support/test_support.h"

namespace common {

namespace {

TEST(SplitFields, EmptyFieldsKeptEmptyItemsLeftOut) {
  struct row {
    std::string text;
    std::vector<std::string> fields, items;
  };
  // Empty text is one empty field but no item, and ",a," is three fields but one item. Blanks
  // belong to the field: " a " is not trimmed by either function.
  const std::vector<row> rows{
      {"", {""}, {}},
      {"a", {"a"}, {"a"}},
      {"a,,b", {"a", "", "b"}, {"a", "b"}},
      {",a,", {"", "a", ""}, {"a"}},
      {" a , b", {" a ", " b"}, {" a ", " b"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("'" + r.text + "'");
    EXPECT_EQ(split_fields(r.text, ','), r.fields);
    EXPECT_EQ(split_list(r.text, ','), r.items);
  }
}

// The quoted word, run through a shell, is the text again.
TEST(ShellQuoted, TheShellReadsBackTheSameWord) {
  for (const std::string text : {"", "plain", "it's", "a b", "$HOME \\ \"x\" `y`", "''"}) {
    SCOPED_TRACE(text);
    // printf %s writes its argument as it is, with no newline added and backslashes left alone,
    // which echo does not promise in every shell. The output can therefore be compared directly.
    const tests::program_result echo =
        tests::run_program("/bin/sh", "", std::filesystem::temp_directory_path(),
                           {.arguments = {"-c", "printf %s " + shell_quoted(text)}});
    EXPECT_EQ(echo.out, text);
  }
}

TEST(ReadWholeFile, TheBytesOfAFileOrNothing) {
  tests::scratch_dir dir;
  // The length is given because the text holds a zero byte, at which a plain C string would end
  // after "a". The line end \r\n must come back unchanged too.
  const std::string bytes("a\0b\r\n", 5);
  dir.write("f", bytes);
  EXPECT_EQ(read_whole_file(dir.path() / "f"), bytes);
  // The two readers differ in how they report a missing file: this one returns no value, while
  // read_needed_file throws with the path and the system's reason.
  EXPECT_FALSE(read_whole_file(dir.path() / "none").has_value());
  EXPECT_EQ(read_needed_file(dir.path() / "f"), bytes);
  try {
    read_needed_file(dir.path() / "none");
    ADD_FAILURE() << "a missing file was read";
  } catch (const run_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot open '" + (dir.path() / "none").string() + "': No such file or directory");
  }
}

// A FIFO would block the reader until a writer came; a folder or a device is
// no file of data. Each is refused at once, by name.
TEST(ReadWholeFile, OnlyARegularFileIsRead) {
  tests::scratch_dir dir;
  const std::filesystem::path fifo = dir.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() / "folder");
  // /dev/zero can be opened and read but has no end, so a reader that tried to take it whole would
  // never finish.
  for (const std::filesystem::path& path : {fifo, dir.path() / "folder", std::filesystem::path("/dev/zero")}) {
    SCOPED_TRACE(path.string());
    EXPECT_FALSE(read_whole_file(path).has_value());
    try {
      read_needed_file(path);
      ADD_FAILURE() << "read";
    } catch (const run_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot read '" + path.string() + "': it is not a regular file (a FIFO, a device or a folder)");
    }
  }
}

TEST(ShownText, ShortOneLineQuotes) {
  // Each control character becomes one question mark, so \r\n gives two. Up to 80 characters are
  // shown whole; from 81 on the first 80 are followed by three dots, which makes 83.
  const struct {
    std::string text, shown;
  } rows[] = {
      {"", ""},
      {"plain", "plain"},
      {"tab\there\r\n", "tab?here??"},
      {std::string(80, 'x'), std::string(80, 'x')},
      {std::string(81, 'x'), std::string(80, 'x') + "..."},
      {std::string(10'000'000, 'y'), std::string(80, 'y') + "..."},
  };
  for (const auto& row : rows) {
    // The trace is cut to 20 characters, or a failure in the last row would print ten million.
    SCOPED_TRACE(row.text.substr(0, 20));
    EXPECT_EQ(shown_text(row.text), row.shown);
  }
}

// A byte order mark of UTF-8 is passed over; wider encodings are named, not
// read as text that has no column the user gave.
TEST(TableText, Utf8MarkPassedOverWideTextRefused) {
  const std::filesystem::path file = "meta.tsv";
  EXPECT_EQ(table_text("code\tname\n", file), "code\tname\n");
  // The literal is split after the mark because "c" is a hex digit and would be taken into the
  // escape \xBF.
  EXPECT_EQ(table_text("\xEF\xBB\xBF" "code\tname\n", file), "code\tname\n");
  EXPECT_EQ(table_text("", file), "");
  // The little-endian marks overlap: FF FE opens UTF-16, but FF FE 00 00 is UTF-32, so the longer
  // one has to be tried first. The last text has no mark and is told by its zero bytes. Lengths
  // are given since these zeros would end a C string.
  const struct {
    std::string text, encoding;
  } refused[] = {
      {std::string("\xFF\xFE" "c\0o\0", 6), "UTF-16"},
      {std::string("\xFE\xFF" "\0c\0o", 6), "UTF-16"},
      {std::string("\xFF\xFE\0\0" "c\0\0\0", 8), "UTF-32"},
      {std::string("c\0o\0d\0e\0", 8), "UTF-16 or binary"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.encoding);
    try {
      table_text(row.text, file);
      ADD_FAILURE() << "read";
    } catch (const run_error& e) {
      EXPECT_EQ(std::string(e.what()), "'meta.tsv' is " + row.encoding + " text, not UTF-8: save it as UTF-8 (or ASCII)");
    }
  }
}

// Line ends of Unix and Windows alike, a last line without one, empty lines
// kept with their numbers.
TEST(ForEachLine, NumberedLinesWithoutTheirEnds) {
  // A newline ends a line and does not open another, so "a\n" is one line and "\r\n" is one empty
  // line. Empty text has no line, and the callback is not called.
  const struct {
    std::string_view text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"1:a"}},
      {"a\n", {"1:a"}},
      {"a\r\nb", {"1:a", "2:b"}},
      {"a\n\nb\n", {"1:a", "2:", "3:b"}},
      {"\r\n", {"1:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    std::vector<std::string> seen;
    // The number is put in front of the text, so one compare covers the count from 1, the order of
    // the calls and the content.
    for_each_line(c.text, [&](std::size_t number, std::string_view line) {
      seen.push_back(std::to_string(number) + ":" + std::string(line));
    });
    EXPECT_EQ(seen, c.lines);
  }
}

}  // namespace

}  // namespace common
