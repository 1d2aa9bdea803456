/*
 * Runs a program to its end while collecting what it prints, and tells whether a program is on the
 * PATH. The parent reads the pipe to its end before it waits, so a child with much output cannot
 * block on a full pipe.
 */
#include "sitenet/outputs/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace sitenet::outputs {
namespace {

// The exit status the child reports when exec fails.
constexpr int exec_failed = 127;

// Between fork and exec only async-signal-safe calls: the caller may run
// threads, so everything is prepared before the fork.
[[noreturn]] void run_child(char* const* argv, const char* working_dir, const char* input_file, int output_fd) {
  // Opened before chdir, so a relative input path is taken from the caller's working directory.
  const int input = open(input_file, O_RDONLY);
  if (input < 0 || chdir(working_dir) != 0) _exit(exec_failed);
  dup2(input, STDIN_FILENO);
  dup2(output_fd, STDOUT_FILENO);
  dup2(output_fd, STDERR_FILENO);
  execvp(argv[0], argv);
  _exit(exec_failed);
}

}  // namespace

process_outcome run_process(const std::vector<std::string>& arguments, const std::filesystem::path& working_dir,
                            const std::filesystem::path& input_file) {
  process_outcome outcome;
  if (arguments.empty()) return outcome;
  std::vector<char*> argv;
  // execvp takes non-const pointers. They stay valid because the arguments outlive the call.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string input = input_file.empty() ? "/dev/null" : input_file.string();
  const std::string dir = working_dir.string();
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot start " + arguments[0] + ": no pipe");
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(errno));
  }
  if (child == 0) run_child(argv.data(), dir.c_str(), input.c_str(), pipe_fds[1]);
  // While the parent held this write end, read would never report the end of the output.
  close(pipe_fds[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      outcome.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by signal 9 gives 128 + 9 = 137.
  outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Status 127 without output reads as not started, which also covers an input file or working
  // directory that could not be opened; 127 after some output counts as started.
  outcome.started = !(WIFEXITED(status) && WEXITSTATUS(status) == exec_failed && outcome.output.empty());
  return outcome;
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest = path;
  while (true) {
    const std::size_t end = rest.find(':');
    // An empty PATH entry means the current directory: "/bin:" is tried as "/bin", then as ".".
    const std::string dir(rest.substr(0, end));
    const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (end == std::string_view::npos) return false;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace sitenet::outputs
