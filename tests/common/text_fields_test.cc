#include "common/text_fields.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace common {

namespace {

TEST(SplitFields, EmptyFieldsKeptEmptyItemsLeftOut) {
  struct row {
    std::string text;
    std::vector<std::string> fields, items;
  };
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
    const tests::program_result echo =
        tests::run_program("/bin/sh", "", std::filesystem::temp_directory_path(),
                           {.arguments = {"-c", "printf %s " + shell_quoted(text)}});
    EXPECT_EQ(echo.out, text);
  }
}

TEST(ReadWholeFile, TheBytesOfAFileOrNothing) {
  tests::scratch_dir dir;
  const std::string bytes("a\0b\r\n", 5);
  dir.write("f", bytes);
  EXPECT_EQ(read_whole_file(dir.path() / "f"), bytes);
  EXPECT_FALSE(read_whole_file(dir.path() / "none").has_value());
}

}  // namespace

}  // namespace common
