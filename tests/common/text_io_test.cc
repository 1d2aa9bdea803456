/*
 * Checks the line-by-line reading and writing of text, on disk and in memory. The reader tests
 * build content from known lines, read it back through a text_source and compare; long lines and
 * large files drive that path across the edges of its buffer. Calls that must fail run inside
 * failure_of, which turns a run_error into its message so that the exact wording can be compared.
 * The writer tests close a text_sink before they look at its file. One test swaps the disk for a
 * map while a memory_files_scope lives and expects the outcomes that files give.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/grads_file.h"
#include "common/memory_files.h"
#include "common/run_error.h"
#include "common/text_sink.h"
#include "common/text_source.h"
#include "tests/support/test_support.h"

namespace common {

namespace {

// The size of the reader's buffer: lines around and beyond it take other paths.
constexpr std::size_t mib = std::size_t{1} << 20;

// The run_error message of `action`, or "" when it does not throw.
template <typename F>
std::string failure_of(F action) {
  try {
    action();
  } catch (const run_error& e) {
    // The text is copied into the returned string here, before the exception object that owns it
    // is gone.
    return e.what();
  }
  // No expected message is empty, so an action that wrongly succeeds fails the comparison in the
  // caller. Exceptions of other types are not caught and fail the test by themselves.
  return "";
}

// Reads until next_line gives false. The same view is filled again on each call, so each line is
// copied into a string of its own before the next one is read.
std::vector<std::string> all_lines(text_source& source) {
  std::vector<std::string> lines;
  std::string_view line;
  while (source.next_line(line)) lines.emplace_back(line);
  return lines;
}

// Characters that differ from position to position, so a piece of a line read
// twice or out of place shows.
std::string varied_text(std::size_t length, char first) {
  std::string text(length, ' ');
  // The pattern repeats every 23 characters, and 23 divides no power of two: a piece displaced by
  // one buffer of 2^20 bytes is 6 characters out of step (2^20 mod 23 = 6) and so compares
  // unequal. With the first characters used here the text holds letters only, never a CR or LF.
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(first + static_cast<char>(i % 23));
  return text;
}

// Compares without printing lines of megabytes.
void expect_same_lines(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
  // Stops here when the counts differ, as the loop would otherwise index past the end of the
  // shorter list. ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(got[i].size(), expected[i].size());
    if (got[i].size() < 200) {
      EXPECT_EQ(got[i], expected[i]);
    } else {
      EXPECT_TRUE(got[i] == expected[i]) << "the long line differs";
    }
  }
}

TEST(TextSource, LineEnds) {
  struct row {
    const char* label;
    std::string content;
    std::vector<std::string> lines;
  };
  // A line end closes a line and does not open another: "a b\nc\n" is two lines, "\n" is one empty
  // line and "" is none. At most one CR goes from the end of a line, so "a\r\r\n" gives "a\r".
  const row rows[] = {
      {"empty", "", {}},
      {"one empty line", "\n", {""}},
      {"LF", "a b\nc\n", {"a b", "c"}},
      {"CR LF read like LF", "a b\r\nc\r\n", {"a b", "c"}},
      {"mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"last line without line end", "a\nb", {"a", "b"}},
      {"last line without line end after CR", "a\nb\r", {"a", "b"}},
      {"blank lines kept", "a\n\n\r\n  \nb\n", {"a", "", "", "  ", "b"}},
      {"CR inside a line kept", "a\rb\n", {"a\rb"}},
      {"only the last CR removed", "a\r\r\n", {"a\r"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    {
      SCOPED_TRACE("from memory");
      text_source source = text_source::from_text(r.content);
      EXPECT_EQ(all_lines(source), r.lines);
    }
    {
      SCOPED_TRACE("from a file");
      const tests::scratch_dir dir;
      text_source source(dir.write("input.txt", r.content), "infile");
      EXPECT_EQ(all_lines(source), r.lines);
    }
  }
}

TEST(TextSource, LinesAroundAndBeyondTheBufferSize) {
  // The list is both the input and the expected result, so a line must hold no line end of its
  // own.
  std::vector<std::string> lines = {
      "ab",
      varied_text(mib - 4, 'A'),  // with "ab\n" before it, its CR is the buffer's last byte
      varied_text(3 * mib + 5, 'a'),
      "short",
      varied_text(mib, 'B'),  // exactly the buffer size
      varied_text(mib - 1, 'b'),
      "",
      varied_text(2 * mib, 'C'),
  };
  std::string content;
  // Two lines get CR LF, those with index 1 and 5. Both have their CR near a buffer edge: the
  // second of them is mib - 1 characters long, so line and CR together are exactly one buffer.
  for (std::size_t i = 0; i < lines.size(); ++i) content += lines[i] + (i == 1 || i == 5 ? "\r\n" : "\n");
  // Added after the loop, so that the content ends without a line end while the line is still
  // expected.
  lines.push_back("last line without line end");
  content += lines.back();

  const tests::scratch_dir dir;
  text_source source(dir.write("long.txt", content), "infile");
  expect_same_lines(all_lines(source), lines);

  text_source memory = text_source::from_text(content);
  expect_same_lines(all_lines(memory), lines);
}

TEST(TextSource, ALineWhoseCrLfSpansTwoBufferFills) {
  // The CR is the last byte of the first, full buffer; the LF begins the next.
  const std::vector<std::string> lines = {varied_text(mib - 1, 'A'), "next"};
  const tests::scratch_dir dir;
  text_source source(dir.write("crlf.txt", lines[0] + "\r\n" + lines[1] + "\r\n"), "infile");
  expect_same_lines(all_lines(source), lines);
}

TEST(TextSource, ALineReadAgainKeepsItsTextAndNumber) {
  // Lines taken whole from the buffer, one gathered over several buffer
  // fills and a last line without its line end, each read once more.
  const std::vector<std::string> lines = {"2000 1 1 6 5.25", varied_text(2 * mib + 3, 'A'), "", "last"};
  const std::string content = lines[0] + "\r\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3];
  const tests::scratch_dir dir;
  text_source from_file(dir.write("lines.txt", content), "infile");
  text_source from_memory = text_source::from_text(content);
  // Pointers let one loop body drive both sources, which must behave alike.
  for (text_source* source : {&from_file, &from_memory}) {
    SCOPED_TRACE(source == &from_file ? "from a file" : "from memory");
    std::string_view line;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE("line " + std::to_string(i + 1));
      ASSERT_TRUE(source->next_line(line));
      EXPECT_TRUE(line == lines[i]);
      EXPECT_EQ(source->line_number(), static_cast<std::int64_t>(i + 1));
      // Makes the next call give the same line again. The number must not move on: for i = 0 it is
      // 1 before and after, not 2.
      source->reread_line();
      ASSERT_TRUE(source->next_line(line));
      EXPECT_TRUE(line == lines[i]);
      EXPECT_EQ(source->line_number(), static_cast<std::int64_t>(i + 1));
    }
    EXPECT_FALSE(source->next_line(line));
  }
}

TEST(TextSource, ManyShortLinesAcrossBufferFills) {
  std::vector<std::string> lines;
  std::string content;
  for (int i = 0; i < 300000; ++i) {
    // The running number makes each line unique, so a line lost or given twice at a buffer edge
    // shows at its position.
    lines.push_back("2000 1 1 " + std::to_string(i % 24) + " " + std::to_string(i));
    content += lines.back() + (i % 3 == 0 ? "\r\n" : "\n");
  }
  // Guards the test itself: with less content the lines would no longer cross several buffer
  // fills, and the test would pass without trying them.
  ASSERT_GT(content.size(), 3 * mib);
  const tests::scratch_dir dir;
  text_source source(dir.write("series.txt", content), "infile");
  expect_same_lines(all_lines(source), lines);
}

TEST(TextSource, FailuresNameTheFile) {
  const tests::scratch_dir dir;
  const std::string missing = dir.file("missing.txt");
  EXPECT_EQ(failure_of([&] { text_source source(missing, "quantile_file"); }),
            "cannot open quantile_file '" + missing + "': No such file or directory");

  // A directory opens like a file on some systems; reading it must fail
  // rather than pass for an empty file.
  const std::string directory = dir.path().string();
  // Opening and reading are both inside the action, since the failure may come at either step; the
  // message is the same requirement in both cases.
  EXPECT_EQ(failure_of([&] {
              text_source source(directory, "infile");
              std::string_view line;
              source.next_line(line);
            }),
            "cannot read infile '" + directory + "': Is a directory");
}

// Within a memory_files_scope the readers and writers use the map alone, with
// the outcomes that files give: an absent input fails with the same message,
// a text output replaces its entry, a GrADS file is written over in place.
TEST(MemoryFiles, ReadAndWrittenAsFilesAre) {
  const tests::scratch_dir dir;
  const std::string absent = dir.file("absent.txt");
  // Taken before the scope begins, while the reader still goes to the disk, to serve as the model
  // for the message from the map.
  const std::string on_disk_message = failure_of([&] { text_source source(absent, "infile"); });

  memory_files files{{"in.txt", "first\nsecond"}, {"out.txt", "older and longer\n"},
                     {"out.grd", tests::floats_as_bytes({9.0f, 9.0f, 9.0f, 9.0f})}};
  {
    const memory_files_scope in_memory(files);
    EXPECT_EQ(failure_of([&] { text_source source(absent, "infile"); }), on_disk_message);

    text_source source("in.txt", "infile");
    std::string_view line;
    ASSERT_TRUE(source.next_line(line));
    EXPECT_EQ(line, "first");
    ASSERT_TRUE(source.next_line(line));
    EXPECT_EQ(line, "second");
    EXPECT_EQ(source.line_number(), 2);
    EXPECT_FALSE(source.next_line(line));

    text_sink sink("out.txt");
    sink.write_line("new");
    sink.close();

    grads_file grads("out.grd");
    grads.write_record(2, 1.5f);
    // Record 6 lies beyond the four floats present, so the entry has to grow.
    grads.write_record(6, 2.5f);
    grads.close();
    grads_file fresh("new.grd");
    EXPECT_EQ(failure_of([&] { fresh.write_record(0, 1.0f); }), "cannot write 'new.grd': input/output error");
  }
  // The scope has ended, and the map still holds what was written.
  EXPECT_EQ(files.at("out.txt"), "new\n");
  // Records count from 1: record 2 replaces the second float, records 1, 3 and 4 keep their 9, and
  // record 5, skipped on the way to record 6, reads as 0.
  EXPECT_EQ(files.at("out.grd"), tests::floats_as_bytes({9.0f, 1.5f, 9.0f, 9.0f, 0.0f, 2.5f}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a file was written on disk";
}

TEST(TextSink, WritesLinesAndReplacesAnExistingFile) {
  const tests::scratch_dir dir;
  // Longer than the new content, so that any old bytes left after it would show.
  const std::string path = dir.write("out.txt", "an older and much longer content\nthat must go\n");
  text_sink sink(path);
  sink.write_line(" header");
  sink.write_line("");
  sink.write_line("a\tb ");
  sink.close();
  EXPECT_EQ(dir.read("out.txt"), " header\n\na\tb \n");
}

TEST(TextSink, AnEmptyFileIsCreated) {
  const tests::scratch_dir dir;
  text_sink sink(dir.file("empty.txt"));
  sink.close();
  EXPECT_TRUE(dir.exists("empty.txt"));
  EXPECT_EQ(dir.read("empty.txt"), "");
}

TEST(TextSink, FailuresNameTheFile) {
  const tests::scratch_dir dir;
  struct row {
    const char* label;
    std::string path;
    std::size_t lines;  // written before close
    std::string message;
  };
  const std::string missing_dir = dir.file("no_such_dir/out.txt");
  const std::string directory = dir.path().string();
  // Each write to /dev/full fails for lack of space. One line may wait in the sink's buffer until
  // close(), while 10000 lines of 23 bytes, 230000 in all, overflow it earlier; the error must
  // come out either way.
  const row rows[] = {
      {"missing directory", missing_dir, 1, "cannot create '" + missing_dir + "': No such file or directory"},
      {"a directory", directory, 1, "cannot create '" + directory + "': Is a directory"},
      {"full disk, one line", "/dev/full", 1, "cannot write '/dev/full': No space left on device"},
      {"full disk, more than a buffer", "/dev/full", 10000, "cannot write '/dev/full': No space left on device"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(failure_of([&] {
                // The sink lives inside the action, so when a call throws it is destroyed during
                // unwinding. Its destructor must not throw as well, or the program would end.
                text_sink sink(r.path);
                for (std::size_t i = 0; i < r.lines; ++i) sink.write_line("a line of a text table");
                sink.close();
              }),
              r.message);
  }
}

}  // namespace

}  // namespace common
