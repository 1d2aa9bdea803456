/*
 * Checks that a file is replaced as a whole or not at all. Text at hand goes through
 * write_whole_file, text in pieces through whole_file_writer, and a file that other code makes
 * goes through pending_file, which hands out a temporary path. The last two need commit(): without
 * it their destructors drop the temporary and the old file stands. Many tests list the scratch
 * folder with names_in afterwards, so that a leftover temporary shows. Later tests take targets
 * that a plain rename would spoil, such as links, devices, FIFOs and sockets, and the clearing of
 * temporaries that killed runs left.
 */
#include "common/whole_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "tests/support/test_support.h"

namespace common {
namespace {

// Lists files, links and folders directly inside dir, without going into subfolders. They are
// sorted because a directory is iterated in no fixed order and the tests compare whole lists.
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
    // No commit() follows, so the end of this block abandons the writer.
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
  // Looked at after the writer is destroyed: its destructor must leave a committed file alone.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"boot.txt"});
}

// Each failure names the file that the user asked for, and leaves neither
// that file nor a temporary one behind.
TEST(WholeFile, FailuresNameTheFileAndLeaveNoTrace) {
  tests::scratch_dir dir;
  std::filesystem::create_directory(dir.path() / "a_folder");
  const std::string missing = dir.file("no_such_dir/boot.txt");
  const std::string folder = dir.file("a_folder");
  // The name has to come out the same when write_whole_file asks for it in this process, as the
  // expected message contains it.
  const std::string temporary = temporary_name(folder).string();
  struct row {
    const char* name;
    std::string path;
    std::string message;
  };
  // The two rows fail at different steps: without its folder the temporary cannot even be created,
  // while a folder under the final name stops only the rename, when the temporary is already
  // written and has to be removed again.
  const std::vector<row> rows = {
      {"folder missing", missing, "cannot create '" + missing + "': No such file or directory"},
      {"a folder under the name", folder, "cannot rename '" + temporary + "' to '" + folder + "': Is a directory"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    try {
      write_whole_file(r.path, "text\n");
      // Reached only when nothing was thrown; without it a write that wrongly succeeds would pass
      // unnoticed.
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
    // The pending_file only names the path; the contents are written by someone else, here by the
    // test.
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

// A symbolic link stays a link, and its target takes the new contents,
// through a chain of links and relative ones; a link to nothing yet makes
// its target.
TEST(WholeFile, FollowsSymbolicLinksAndReplacesTheirTarget) {
  tests::scratch_dir dir;
  std::filesystem::create_directory(dir.path() / "data");
  dir.write("data/boot.txt", "old\n");
  // A relative target counts from the folder that holds the link, not from the working directory.
  // So "near" leads to data/boot.txt, "far" leads there in two steps, and data/dangling leads to
  // data/new.txt.
  std::filesystem::create_symlink("data/boot.txt", dir.path() / "near");
  std::filesystem::create_symlink(dir.path() / "near", dir.path() / "far");
  std::filesystem::create_symlink("new.txt", dir.path() / "data/dangling");

  write_whole_file(dir.path() / "far", "new\n");
  EXPECT_EQ(dir.read("data/boot.txt"), "new\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "near"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "far"));

  {
    pending_file file(dir.path() / "near");
    EXPECT_EQ(file.temporary().parent_path(), dir.path() / "data");  // beside the target: a rename, not a copy
    tests::write_file(file.temporary(), "pending\n");
    file.commit();
  }
  EXPECT_EQ(dir.read("data/boot.txt"), "pending\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "near"));

  write_whole_file(dir.path() / "data/dangling", "made\n");
  EXPECT_EQ(dir.read("data/new.txt"), "made\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "data/dangling"));
  // The folder of the targets is the one to check here, since the temporaries are made in it.
  EXPECT_EQ(names_in(dir.path() / "data"), (std::vector<std::string>{"boot.txt", "dangling", "new.txt"}));

  // Each link leads to the other, so following them never reaches a file. The write must give up
  // with an error that names the link as the caller gave it.
  std::filesystem::create_symlink("loop_b", dir.path() / "loop_a");
  std::filesystem::create_symlink("loop_a", dir.path() / "loop_b");
  const std::string loop = dir.file("loop_a");
  try {
    write_whole_file(loop, "x");
    ADD_FAILURE() << "no error";
  } catch (const run_error& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write '" + loop + "': too many symbolic links");
  }
}

TEST(WholeFile, AReplacedFileKeepsItsPermissions) {
  tests::scratch_dir dir;
  const auto mode_of = [&](std::string_view name) {
    struct stat info {};
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to return
    // one.
    EXPECT_EQ(::stat(dir.file(name).c_str(), &info), 0);
    // Keeps the permission bits, with set-user-ID, set-group-ID and sticky, and drops the file
    // type, so the result compares directly with a mode.
    return info.st_mode & 07777;
  };
  // With the common umask of 022 a new file gets 0644. None of these modes equals it, so a
  // replacement that merely kept its default permissions would fail.
  for (const mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
    SCOPED_TRACE(mode);
    const std::string path = dir.write("boot.txt", "old\n");
    // Set by chmod, which the umask does not limit as it does the mode of a newly created file.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    write_whole_file(path, "new\n");
    EXPECT_EQ(mode_of("boot.txt"), mode);
    {
      pending_file file(path);
      // The temporary is made here with default permissions, so commit() has to give it those of
      // the file it replaces.
      tests::write_file(file.temporary(), "pending\n");
      file.commit();
    }
    EXPECT_EQ(mode_of("boot.txt"), mode);
    EXPECT_EQ(dir.read("boot.txt"), "pending\n");
  }
}

// Uses lstat, which does not follow links, so a link to a device does not count as one. A missing
// path gives false.
bool is_character_device(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// Nodes of the machine's null and full devices, made in the scratch folder:
// renaming over them would replace the node, so they are written in place.
TEST(WholeFile, WritesIntoACharacterDeviceInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  tests::scratch_dir dir;
  const std::filesystem::path null_node = dir.path() / "null";
  const std::filesystem::path full_node = dir.path() / "full";
  ASSERT_EQ(::mknod(null_node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
  ASSERT_EQ(::mknod(full_node.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << std::strerror(errno);
  // Shows that the device is recognised through a link as well as by its own name.
  std::filesystem::create_symlink("full", dir.path() / "to_full");

  write_whole_file(null_node, "discarded\n");
  {
    pending_file file(null_node);
    EXPECT_EQ(file.temporary().parent_path(), std::filesystem::temp_directory_path());  // not beside a device
    tests::write_file(file.temporary(), "discarded too\n");
    // The temporary may lie on another file system, and a rename would replace the node, so
    // commit() has to carry the contents into the device.
    file.commit();
    // Checked while the object still lives: it is commit() that removes the temporary, not the
    // destructor.
    EXPECT_FALSE(std::filesystem::exists(file.temporary()));
  }
  struct row {
    const char* name;
    std::filesystem::path path;
  };
  const row rows[] = {{"the node", full_node}, {"a link to it", dir.path() / "to_full"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    try {
      write_whole_file(r.path, "no room\n");
      ADD_FAILURE() << "no error";
    } catch (const run_error& error) {
      EXPECT_EQ(std::string(error.what()), "cannot write '" + r.path.string() + "': No space left on device");
    }
    try {
      pending_file file(r.path);
      tests::write_file(file.temporary(), "no room\n");
      file.commit();
      ADD_FAILURE() << "no error";
    } catch (const run_error& error) {
      // Unlike write_whole_file above, this names the file that the link leads to: for "to_full"
      // the first message says to_full and this one says full.
      EXPECT_EQ(std::string(error.what()), "cannot write '" + full_node.string() + "': No space left on device");
    }
  }
  // A rename would have left a regular file here, even though the writes themselves seemed to
  // work.
  EXPECT_TRUE(is_character_device(null_node));
  EXPECT_TRUE(is_character_device(full_node));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"full", "null", "to_full"}));
}

// A write into a FIFO or a socket can wait forever, and renaming over one
// replaces it: both are refused, by name, before anything is made.
TEST(WholeFile, RefusesAFifoAndASocketNamingThem) {
  tests::scratch_dir dir;
  const std::filesystem::path fifo = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::filesystem::path socket_path = dir.path() / "sock";
  const int socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket_fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The array in sockaddr_un is short and of fixed size. Strictly less leaves room for the
  // terminating zero that strcpy adds.
  ASSERT_LT(socket_path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  // Binding makes the socket's node in the folder; nothing needs to listen on it.
  ASSERT_EQ(::bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  std::filesystem::create_symlink("pipe", dir.path() / "to_pipe");

  struct row {
    const char* name;
    std::filesystem::path path;
    std::string kind;
  };
  const std::string fifo_kind = "a FIFO (named pipe), which a write can wait on forever";
  const row rows[] = {
      {"a FIFO", fifo, fifo_kind},
      {"a link to a FIFO", dir.path() / "to_pipe", fifo_kind},
      {"a socket", socket_path, "a socket, which a write can wait on forever"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Built from the path as given, so the row with the link expects the link's name and not that
    // of the FIFO behind it.
    const std::string message = "cannot write '" + r.path.string() + "': it is " + r.kind + "; name a regular file";
    const auto expect_refusal = [&](auto&& write) {
      try {
        write();
        ADD_FAILURE() << "no error";
      } catch (const run_error& error) {
        EXPECT_EQ(std::string(error.what()), message);
      }
    };
    expect_refusal([&] { write_whole_file(r.path, "text\n"); });
    // Construction alone must fail, before a caller gets a temporary path and does work that could
    // never be put in place.
    expect_refusal([&] { pending_file file(r.path); });
    // move_into_place takes a file that is already finished, so the test has to supply one.
    const std::filesystem::path temporary = dir.path() / "made_elsewhere.tmp";
    tests::write_file(temporary, "text\n");
    expect_refusal([&] { move_into_place(temporary, r.path); });
    // Removed by the test so that the final list shows only what the code under test made.
    // remove() does not mind if the file is already gone.
    std::filesystem::remove(temporary);
  }
  ::close(socket_fd);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  // A bound socket's node outlasts its descriptor, so it can still be checked after the close.
  EXPECT_TRUE(std::filesystem::is_socket(socket_path));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"pipe", "sock", "to_pipe"}));
}

// What a killed run left is known by its reserved name and cleared; a user's
// file that merely ends in a number and ".tmp" stays.
TEST(WholeFile, StaleTemporariesAreClearedAndNothingElse) {
  // The function that makes the names and the one that recognises them must agree, or leftovers
  // would never be cleared.
  EXPECT_TRUE(is_temporary_name(temporary_name("done").filename().string()));
  struct row {
    const char* name;
    bool temporary;
  };
  // A temporary name is a non-empty final name, ".~site-", at least one digit and ".tmp" at the
  // very end. The final name may itself look like a temporary one, as in the third row.
  const row rows[] = {
      {"done.~site-123.tmp", true},  {"rank_histograms.txt.~site-9.tmp", true},
      {"a.~site-1.tmp.~site-2.tmp", true},
      {"done.123.tmp", false},       {"my.2024.tmp", false},
      {"done.~site-.tmp", false},    {".~site-123.tmp", false},
      {"done.~site-12a.tmp", false}, {"done.~site-123.tmp~", false},
      {"done.~site-123", false},     {"done~site-123.tmp", false},
  };
  tests::scratch_dir dir;
  std::vector<std::string> kept;
  for (const row& r : rows) {
    EXPECT_EQ(is_temporary_name(r.name), r.temporary) << r.name;
    // The same rows become real files, so the clearing below is held to the same verdicts as the
    // name check.
    dir.write(r.name, "x");
    if (!r.temporary) kept.push_back(r.name);
  }
  std::filesystem::create_directory(dir.path() / "sub");
  dir.write("sub/done.~site-123.tmp", "x");  // a subfolder is its own work's
  kept.push_back("sub");
  remove_stale_temporaries(dir.path());
  // Brought into the order of names_in, as the rows are not sorted.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names_in(dir.path()), kept);
  EXPECT_TRUE(dir.exists("sub/done.~site-123.tmp"));
}

// In a folder that a user named, only the temporaries of the given final
// names go.
TEST(WholeFile, StaleTemporariesOfNamedFilesOnly) {
  tests::scratch_dir dir;
  for (const char* name : {"plan.~site-7.tmp", "report.html.~site-8.tmp", "notes.~site-9.tmp", "plan", "my.2024.tmp"})
    dir.write(name, "x");
  // No temporary of failed.tsv exists, which must not be an error.
  const std::string_view names[] = {"plan", "report.html", "failed.tsv"};
  remove_stale_temporaries(dir.path(), names);
  // notes.~site-9.tmp has the reserved form but stays, because "notes" is not among the names; the
  // finished file "plan" stays too, as only its temporary goes.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"my.2024.tmp", "notes.~site-9.tmp", "plan"}));
}

}  // namespace
}  // namespace common
