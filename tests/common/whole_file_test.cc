#include "common/whole_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "tests/support/test_support.h"

namespace common {
namespace {

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WholeFile, WriterReplacesTheFileOnlyWhenWhole) {
  tests::scratch_dir dir;
  const std::string path = dir.write("boot.txt", "old\n");
  {
    whole_file_writer writer(path);
    writer.write("new ");
    EXPECT_EQ(dir.read("boot.txt"), "old\n");  // the old file stands until commit
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"boot.txt"});  // abandoned: no trace
  EXPECT_EQ(dir.read("boot.txt"), "old\n");
  {
    whole_file_writer writer(path);
    writer.write("new\n");
    writer.commit();
  }
  EXPECT_EQ(dir.read("boot.txt"), "new\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"boot.txt"});
}

// Each failure names the file that the user asked for, and leaves neither
// that file nor a temporary one behind.
TEST(WholeFile, FailuresNameTheFileAndLeaveNoTrace) {
  tests::scratch_dir dir;
  std::filesystem::create_directory(dir.path() / "a_folder");
  const std::string missing = dir.file("no_such_dir/boot.txt");
  const std::string folder = dir.file("a_folder");
  const std::string temporary = temporary_name(folder).string();
  struct row {
    const char* name;
    std::string path;
    std::string message;
  };
  const std::vector<row> rows = {
      {"folder missing", missing, "cannot create '" + missing + "': No such file or directory"},
      {"a folder under the name", folder, "cannot rename '" + temporary + "' to '" + folder + "': Is a directory"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    try {
      write_whole_file(r.path, "text\n");
      ADD_FAILURE() << "no error";
    } catch (const run_error& error) {
      EXPECT_EQ(std::string(error.what()), r.message);
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a_folder"});
  }
}

// A file that a library or another program makes under the temporary name.
TEST(WholeFile, PendingFileIsRemovedUnlessCommitted) {
  tests::scratch_dir dir;
  {
    pending_file file(dir.path() / "network.nc");
    tests::write_file(file.temporary(), "half");
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
  {
    pending_file file(dir.path() / "network.nc");
    tests::write_file(file.temporary(), "whole");
    file.commit();
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"network.nc"});
  EXPECT_EQ(dir.read("network.nc"), "whole");
}

// What a killed run left is known by its name and cleared; the rest stays.
TEST(WholeFile, StaleTemporariesAreClearedAndNothingElse) {
  EXPECT_TRUE(is_temporary_name(temporary_name("done").filename().string()));
  struct row {
    const char* name;
    bool temporary;
  };
  const row rows[] = {
      {"done.123.tmp", true},   {"rank_histograms.txt.tmp.9.tmp", true},
      {"done.tmp", false},      {".123.tmp", false},
      {"done..tmp", false},     {"done.12a.tmp", false},
      {"done.123.tmp~", false}, {"done.123", false},
  };
  tests::scratch_dir dir;
  std::vector<std::string> kept;
  for (const row& r : rows) {
    EXPECT_EQ(is_temporary_name(r.name), r.temporary) << r.name;
    dir.write(r.name, "x");
    if (!r.temporary) kept.push_back(r.name);
  }
  std::filesystem::create_directory(dir.path() / "sub");
  dir.write("sub/done.123.tmp", "x");  // a subfolder is its own work's
  kept.push_back("sub");
  remove_stale_temporaries(dir.path());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names_in(dir.path()), kept);
  EXPECT_TRUE(dir.exists("sub/done.123.tmp"));
}

}  // namespace
}  // namespace common
