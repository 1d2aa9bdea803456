#include "common/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "common/run_error.h"
#include "tests/support/test_support.h"

namespace common {
namespace {

struct worker_end {
  int exit_status = -1;
  std::string err;
};

// Runs `work` in a worker whose standard error goes to a file, and waits for it.
worker_end run_worker(const std::function<int()>& work) {
  tests::scratch_dir dir;
  const std::string err_path = dir.file("err");
  const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(err_fd, 0);
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(err_fd, STDERR_FILENO);
  const pid_t pid = start_worker(work);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(err_fd);
  EXPECT_GT(pid, 0);
  int wait_status = 0;
  EXPECT_EQ(waitpid(pid, &wait_status, 0), pid);
  return {exit_status_of(wait_status), tests::read_file(err_path)};
}

// A worker that fails says why: the parent only sees its exit status, so a
// failure that stopped it is printed as the program's own diagnostic.
TEST(StartWorker, AFailureEndsTheWorkerWithItsCauseOnStandardError) {
  struct row {
    const char* name;
    std::function<int()> work;
    int exit_status;
    std::string err;
  };
  const row rows[] = {
      {"returns its status", [] { return 2; }, 2, ""},
      {"throws a run error",
       []() -> int { throw run_error("cannot write 'stations/123/done': No space left on device"); }, 1,
       "common_test: cannot write 'stations/123/done': No space left on device\n"},
      {"throws what is no exception", []() -> int { throw 7; }, 1,
       "common_test: a worker stopped on a failure without a message\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const worker_end end = run_worker(r.work);
    EXPECT_EQ(end.exit_status, r.exit_status);
    EXPECT_EQ(end.err, r.err);
  }
}

}  // namespace
}  // namespace common
