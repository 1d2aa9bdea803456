/*
 * Checks a writer of 32-bit float records that are addressed by a number starting at 1. The
 * content tests write into a scratch directory, close the file and then compare its bytes as a
 * whole, whether the file is new, already there or longer than what is written. The failure tests
 * run the writer through failure_of and compare the message of the run_error.
 */
#include "common/grads_file.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "tests/support/test_support.h"

namespace common {

namespace {

// Runs the action and gives the text of the run_error it throws, or "" when it throws none. Any
// other exception passes through and fails the test.
template <typename F>
std::string failure_of(F action) {
  try {
    action();
  } catch (const run_error& e) {
    return e.what();
  }
  return "";
}

TEST(GradsFile, CreatesTheFileWithRecordsByNumber) {
  const tests::scratch_dir dir;
  const std::array<float, 3> block{-9990000.0f, std::numeric_limits<float>::quiet_NaN(), 0.25f};
  grads_file file(dir.file("out.grd"));
  file.write_records(3, block);  // records 3..5 first
  file.write_record(1, 1.5f);
  file.write_record(2, -0.0f);
  file.close();
  // Bytes are compared, not floats: a NaN equals nothing, and -0.0f == 0.0f would hide a lost
  // sign.
  EXPECT_EQ(dir.read("out.grd"), tests::floats_as_bytes({1.5f, -0.0f, -9990000.0f, std::numeric_limits<float>::quiet_NaN(), 0.25f}));
}

TEST(GradsFile, RecordsNotWrittenBeforeTheLastAreZero) {
  const tests::scratch_dir dir;
  grads_file file(dir.file("out.grd"));
  // Record 4 starts at byte 12, so the twelve bytes before it have to come out as zeros.
  file.write_record(4, 2.0f);
  file.close();
  EXPECT_EQ(dir.read("out.grd"), tests::floats_as_bytes({0.0f, 0.0f, 0.0f, 2.0f}));
}

TEST(GradsFile, AnExistingFileIsWrittenOverInPlaceAndNeverShortened) {
  struct row {
    const char* label;
    std::int64_t first_record;
    std::vector<float> values;
    std::string expected;
  };
  // The old file holds records 1 to 5. "across the end" writes records 4 to 6, so it replaces two
  // and adds one; "past the end" writes record 7 and leaves record 6 as a zero gap.
  const row rows[] = {
      {"first record", 1, {9.0f}, tests::floats_as_bytes({9.0f, 2.0f, 3.0f, 4.0f, 5.0f})},
      {"middle records", 2, {7.0f, 8.0f}, tests::floats_as_bytes({1.0f, 7.0f, 8.0f, 4.0f, 5.0f})},
      {"last record", 5, {9.0f}, tests::floats_as_bytes({1.0f, 2.0f, 3.0f, 4.0f, 9.0f})},
      {"across the end", 4, {7.0f, 8.0f, 9.0f}, tests::floats_as_bytes({1.0f, 2.0f, 3.0f, 7.0f, 8.0f, 9.0f})},
      {"past the end", 7, {9.0f}, tests::floats_as_bytes({1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f, 9.0f})},
      {"nothing", 1, {}, tests::floats_as_bytes({1.0f, 2.0f, 3.0f, 4.0f, 5.0f})},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    const tests::scratch_dir dir;
    const std::string path = dir.write("old.grd", tests::floats_as_bytes({1.0f, 2.0f, 3.0f, 4.0f, 5.0f}));
    grads_file file(path);
    // The empty row writes no record at all, so it shows that opening and closing alone leave the
    // old content.
    file.write_records(r.first_record, r.values);
    file.close();
    EXPECT_EQ(dir.read("old.grd"), r.expected);
  }
}

TEST(GradsFile, AnOddLengthTailIsKept) {
  // Bytes past the last record written stay, even when they make no whole record.
  const tests::scratch_dir dir;
  const std::string path = dir.write("old.grd", tests::floats_as_bytes({1.0f, 2.0f}) + "xyz");
  grads_file file(path);
  file.write_record(1, 5.0f);
  file.close();
  EXPECT_EQ(dir.read("old.grd"), tests::floats_as_bytes({5.0f, 2.0f}) + "xyz");
}

TEST(GradsFile, FailuresNameTheFile) {
  const tests::scratch_dir dir;
  const std::string missing_dir = dir.file("no_such_dir/out.grd");
  const std::string directory = dir.path().string();
  struct row {
    const char* label;
    std::string path;
    std::int64_t records;  // written before close
    std::string message;
  };
  const row rows[] = {
      {"missing directory", missing_dir, 1, "cannot create '" + missing_dir + "': No such file or directory"},
      {"a directory", directory, 1, "cannot create '" + directory + "': Is a directory"},
      {"full disk, one record", "/dev/full", 1, "cannot write '/dev/full': No space left on device"},
      {"full disk, many records", "/dev/full", 100000, "cannot write '/dev/full': No space left on device"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(failure_of([&] {
                // Opening, writing and closing all belong to the action, because a full disk may
                // show only when buffered records reach it, at the latest on close. On Linux
                // /dev/full opens normally and refuses each write.
                grads_file file(r.path);
                for (std::int64_t k = 1; k <= r.records; ++k) file.write_record(k, 1.0f);
                file.close();
              }),
              r.message);
  }
}

TEST(GradsFile, RecordNumbersStartAtOne) {
  const tests::scratch_dir dir;
  const std::string path = dir.file("out.grd");
  grads_file file(path);
  const std::string message = failure_of([&] { file.write_record(0, 1.0f); });
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(message.rfind("cannot write '" + path + "'", 0), 0u) << message;
}

}  // namespace

}  // namespace common
