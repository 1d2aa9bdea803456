/*
 * Runs a program in a child process with its standard streams tied to given paths, and reports how
 * it ended. The child redirects, enters the working folder, sets the alarm and becomes the
 * program; the parent waits, turns the wait status into a guarded_result, then reads and removes
 * the capture files.
 */
#include "tests/robustness/guarded_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "tests/support/test_support.h"

namespace tests {

guarded_result run_guarded(const std::string& program, const std::filesystem::path& working_dir,
                           const std::filesystem::path& input_path, const std::filesystem::path& output_path,
                           unsigned time_limit_seconds) {
  const std::filesystem::path captured_out = working_dir / ".guarded_stdout";
  const std::filesystem::path captured_err = working_dir / ".guarded_stderr";
  const std::filesystem::path out_path = output_path.empty() ? captured_out : output_path;
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // The files are opened before chdir, so relative paths count from the caller's folder.
    const int in = open(input_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(captured_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(working_dir.c_str()) != 0) {
      // _exit leaves out the exit handlers and buffered output that fork copied from the test
      // process.
      _exit(127);
    }
    // The alarm outlives exec: a program that hangs is killed by SIGALRM.
    alarm(time_limit_seconds);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
  guarded_result result;
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else {
    // SIGKILL, signal 9, gives 137, as a shell would report it.
    result.exit_status = 128 + WTERMSIG(status);
    result.timed_out = WTERMSIG(status) == SIGALRM;
  }
  // A given output path is not read back; it may be a device such as /dev/full.
  if (output_path.empty()) result.out = read_file(captured_out);
  result.err = read_file(captured_err);
  std::filesystem::remove(captured_out);
  std::filesystem::remove(captured_err);
  return result;
}

std::string describe(const guarded_result& result) {
  std::string text = "exit status " + std::to_string(result.exit_status);
  if (result.timed_out) text += " (killed after the time limit: a hang)";
  return text + ", standard error:\n" + result.err;
}

}  // namespace tests
