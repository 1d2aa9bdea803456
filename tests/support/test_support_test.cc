// The runner every end-to-end test goes through: what it hands the program,
// what it brings back, and that a hang ends as a failure instead of hanging
// the suite.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "tests/support/test_support.h"

namespace tests {

namespace {

TEST(RunProgram, HandsOverArgumentsEnvironmentStandardInputAndWorkingDirectory) {
  scratch_dir dir;
  // After `sh -c script`, the first further argument becomes $0 and the next $1. The space in
  // "second word" shows that arguments are passed on without being split.
  const program_result run =
      run_program("sh", "line one\nline two\n", dir.path(),
                  {.arguments = {"-c", "printf '%s|%s|%s|' \"$0\" \"$1\" \"$STATION\"; pwd; cat; echo oops >&2; exit 3",
                                 "first", "second word"},
                   .environment = {"STATION=10637"}});
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_FALSE(run.timed_out);
  // Resolved with canonical because the temporary directory may lie behind a symbolic link, while
  // pwd prints the real path.
  EXPECT_EQ(run.out, "first|second word|10637|" + std::filesystem::canonical(dir.path()).string() +
                         "\nline one\nline two\n");
  EXPECT_EQ(run.err, "oops\n");
}

TEST(RunProgram, ReadsAndWritesNamedPathsInsteadOfCapturing) {
  scratch_dir dir;
  const std::string input = dir.write("group.txt", "&param /\n");
  // The text "not read" is ignored once input_from is set; the copied file shows which source
  // reached cat.
  const program_result run = run_program("cat", "not read", dir.path(),
                                         {.input_from = input, .output_to = dir.path() / "copy.txt"});
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.read("copy.txt"), "&param /\n");

  // Writes to /dev/full fail for lack of space, so echo must report an error.
  const program_result full = run_program("echo", "", dir.path(), {.arguments = {"x"}, .output_to = "/dev/full"});
  EXPECT_NE(full.exit_status, 0);
}

TEST(RunProgram, ReportsHowTheRunEnded) {
  struct row {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    int exit_status;
  };
  // SIGTERM is signal 15, hence 143. The 127 comes from the child in spawn when execvp fails.
  const row rows[] = {
      {"a normal end", "sh", {"-c", "exit 0"}, 0},
      {"a signal", "sh", {"-c", "kill -TERM $$"}, 128 + SIGTERM},
      {"a program that is not there", "/no/such/program", {}, 127},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    scratch_dir dir;
    const program_result run = run_program(r.program, "", dir.path(), {.arguments = r.arguments});
    EXPECT_EQ(run.exit_status, r.exit_status);
    EXPECT_FALSE(run.timed_out);
  }
}

// The hung program and what it started are killed; the test goes on.
TEST(RunProgram, KillsAHangAtTheTimeLimitWithAllItStarted) {
  scratch_dir dir;
  // The shell records the id of its background sleep, then waits on it, so it is still running
  // when the one second is up.
  const program_result run = run_program(
      "sh", "", dir.path(), {.arguments = {"-c", "sleep 300 & echo $! > sleeper; wait"}, .time_limit_seconds = 1});
  EXPECT_TRUE(run.timed_out);
  EXPECT_EQ(run.exit_status, 128 + SIGKILL);
  EXPECT_NE(run.err.find("killed after the time limit of 1 s: a hang"), std::string::npos) << run.err;
  EXPECT_NE(describe(run).find("a hang"), std::string::npos);

  // The background sleep went with it: once reaped, its process is gone.
  const std::filesystem::path sleeper = "/proc/" + std::to_string(std::stoi(dir.read("sleeper"))) + "/stat";
  bool gone = false;
  // At most 500 checks 10 ms apart, about 5 seconds: the orphaned sleep is reaped by another
  // process, at a time this test does not control.
  for (int i = 0; i < 500 && !gone; ++i) {
    const std::string stat = read_file(sleeper);
    // In the stat line the state follows the command name in parentheses; Z marks a process that
    // is dead but not yet reaped, and an empty text means the entry has vanished.
    gone = stat.empty() || stat.find(") Z ") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << read_file(sleeper);
}

}  // namespace

}  // namespace tests
