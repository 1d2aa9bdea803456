/*
 * Runs programs through fork and exec: the parent lays out the argument vector and pipes, forks,
 * writes the standard input, then waits for the exit status. run_logged points the child's output
 * at a log, while run_captured drains pipes into strings. Both children pass through prepare_child
 * and exec_program, where a failed step before or at exec ends in status 127. Workers forked by
 * start_worker share prepare_child and report their exceptions through report_worker_failure.
 */
#include "common/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/run_error.h"

namespace common {
namespace {

// Everything the child needs after the fork, made before it: between fork
// and exec only async-signal-safe calls, since the parent may run threads.
struct prepared_exec {
  // argv holds pointers into the strings of storage, so storage must be complete before the first
  // pointer is taken, and must neither grow nor move afterwards.
  explicit prepared_exec(const program_call& call) {
    storage.push_back(call.program.string());
    storage.insert(storage.end(), call.arguments.begin(), call.arguments.end());
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    working_dir = call.working_dir.string();
    // A bare name such as "sitechart" is searched on PATH; "./sitechart" has a parent path and is
    // run as given.
    search_path = !call.program.has_parent_path();
  }
  std::vector<std::string> storage;
  std::vector<char*> argv;
  std::string working_dir;  // empty: the caller's own
  bool search_path = false;
};

// A pipe may take only part of the text per call, so the rest is offered again. SIGPIPE has to be
// ignored by then: a closed reader would otherwise kill the caller instead of making write fail.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the program closed its input early: what it read is its business
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// In the child: replaces the process by the program, or reports on fd 2 why
// it cannot and exits with 127.
[[noreturn]] void exec_program(const prepared_exec& exec, int input_fd) {
  // The copy on descriptor 0 does not inherit close-on-exec, so it stays open in the program.
  if (dup2(input_fd, 0) < 0) _exit(127);
  close(input_fd);
  // The folder changes before exec, so a relative program path with a slash is resolved from
  // working_dir.
  if (!exec.working_dir.empty() && chdir(exec.working_dir.c_str()) != 0) {
    dprintf(2, "%s: cannot enter the folder '%s': %s\n", program_invocation_short_name, exec.working_dir.c_str(),
            std::strerror(errno));
    _exit(127);
  }
  if (exec.search_path) {
    execvp(exec.argv[0], exec.argv.data());
  } else {
    execv(exec.argv[0], exec.argv.data());
  }
  // Reached only when exec failed, since a successful exec does not return; errno still holds its
  // reason.
  dprintf(2, "%s: cannot run '%s': %s\n", program_invocation_short_name, exec.argv[0], std::strerror(errno));
  _exit(127);
}

struct pipe_pair {
  int read = -1, write = -1;
};

pipe_pair make_pipe() {
  int fds[2];
  // Close-on-exec keeps the spare ends out of the program. If it held the write end of its own
  // input, it would never see end of file.
  if (pipe2(fds, O_CLOEXEC) != 0) throw common::run_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  return {fds[0], fds[1]};
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return exit_status_of(status);
}

}  // namespace

// An exit with 3 gives 3, and a death by SIGKILL (9) gives 137; a status that is neither gives -1.
int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

void prepare_child() {
  // A child of a killed parent is killed too: no program keeps writing into
  // a run folder that a new run may already be using.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Ignored signals stay ignored across exec, so the SIGPIPE setting made by run_logged and
  // run_captured would otherwise reach the program.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
}

int report_worker_failure() {
  // The worker is a fork of the program, so the program's own name heads the
  // message, as its main would print it.
  try {
    // Rethrows the exception being handled to recover its type; outside a catch block this would
    // terminate the process.
    throw;
  } catch (const std::exception& failure) {
    return report_failure(program_invocation_short_name, failure);
  } catch (...) {
    return report_failure(program_invocation_short_name, run_error("a worker stopped on a failure without a message"));
  }
}

int run_logged(const program_call& call, const std::filesystem::path& log) {
  const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log_fd < 0) throw common::file_error("open the log", log.string());
  const prepared_exec exec(call);
  const pipe_pair input = make_pipe();
  // Text still buffered here goes out first, so it precedes the child's output where both write to
  // the same file.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(log_fd);
    close(input.read);
    close(input.write);
    throw common::run_error(std::string("cannot start a process: ") + std::strerror(errno));
  }
  if (pid == 0) {
    prepare_child();
    if (dup2(log_fd, 1) < 0 || dup2(log_fd, 2) < 0) _exit(127);
    exec_program(exec, input.read);
  }
  close(log_fd);
  close(input.read);
  signal(SIGPIPE, SIG_IGN);
  write_all(input.write, call.standard_input);
  // Gives the program its end of file; one that reads to the end would otherwise never exit, nor
  // would the wait below return.
  close(input.write);
  return wait_for(pid);
}

captured_run run_captured(const program_call& call, error_output error) {
  const prepared_exec exec(call);
  const pipe_pair input = make_pipe();
  const pipe_pair out = make_pipe();
  const pipe_pair err = make_pipe();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    for (const int fd : {input.read, input.write, out.read, out.write, err.read, err.write}) close(fd);
    throw common::run_error(std::string("cannot start a process: ") + std::strerror(errno));
  }
  if (pid == 0) {
    prepare_child();
    // With with_output nothing keeps the err pipe's write end open past exec, so that pipe just
    // reports its end and result.err stays empty.
    const int err_fd = error == error_output::with_output ? out.write : err.write;
    if (dup2(out.write, 1) < 0 || dup2(err_fd, 2) < 0) _exit(127);
    exec_program(exec, input.read);
  }
  close(input.read);
  // While the parent held a write end, read would never return 0 and the loop below would not
  // finish.
  close(out.write);
  close(err.write);
  signal(SIGPIPE, SIG_IGN);
  write_all(input.write, call.standard_input);
  close(input.write);
  captured_run result;
  pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  char buffer[4096];
  // Both pipes are watched together, so a program that fills one is not stalled while the parent
  // waits on the other.
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (const pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  result.exit_status = wait_for(pid);
  return result;
}

bool on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest = path;
  while (true) {
    const std::size_t end = rest.find(':');
    const std::string dir(rest.substr(0, end));
    // An empty PATH entry means the current folder: "/usr/bin::/bin" tries /usr/bin, then ".",
    // then /bin.
    const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (end == std::string_view::npos) return false;
    rest.remove_prefix(end + 1);
  }
}

ended_child wait_any_child() {
  int status = 0;
  pid_t pid;
  while ((pid = waitpid(-1, &status, 0)) < 0 && errno == EINTR) {
  }
  // No child left to wait for: the defaults give pid -1.
  if (pid < 0) return {};
  return {pid, exit_status_of(status)};
}

logged_message read_logged_message(std::string_view program, std::string_view log_text) {
  const std::string diagnostic = std::string(program) + ": ";
  const std::string warning = diagnostic + "warning: ";
  logged_message message;
  std::istringstream in{std::string(log_text)};
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    for (char& c : line) {
      if (c == '\t') c = ' ';  // failed.tsv separates its fields by tabs
    }
    // A warning also begins with the diagnostic prefix, so the second test is what rules out
    // "sitebins: warning: ...".
    if (line.starts_with(diagnostic) && !line.starts_with(warning)) {
      message.diagnostic = line;
      break;
    }
    if (message.first_line.empty()) message.first_line = line;
  }
  return message;
}

}  // namespace common
