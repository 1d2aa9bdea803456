// Starting the other programs as child processes, with argument vectors and
// never through a shell, so that no path or option is read as shell syntax.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace common {

struct program_call {
  std::filesystem::path program;       // absolute, or a bare name searched on PATH
  std::vector<std::string> arguments;  // after the program's name
  std::string standard_input;          // written to the program's standard input
  std::filesystem::path working_dir;   // empty: the caller's own
};

// Runs the program with its standard output and standard error appended to
// `log` and waits for it. Returns its exit status, 128 + the signal when a
// signal ended it, and 127 when it could not be started (the reason is then
// in the log).
int run_logged(const program_call& call, const std::filesystem::path& log);

// What a program that stopped left in its log: its own diagnostic, the first
// line of the form "program: message" (standard error by the programs'
// convention) that is not a warning, and the log's first line (a program
// that died without a word, or what its starter wrote when it could not start
// it); each with tabs as blanks and without trailing blanks, empty where there
// is none.
struct logged_message {
  std::string diagnostic;
  std::string first_line;
};
logged_message read_logged_message(std::string_view program, std::string_view log_text);

struct captured_run {
  int exit_status = -1;
  std::string out, err;
};

// Where a captured program's standard error goes: apart from its standard
// output, or into `out` with it, interleaved as a terminal would show them.
enum class error_output { apart, with_output };

// Runs the program and returns its exit status and what it wrote (the
// commands of a batch system; GrADS and sitechart for the network outputs).
captured_run run_captured(const program_call& call, error_output error = error_output::apart);

// True when `program` is found as an executable in a folder of the PATH.
bool on_path(std::string_view program);

// Forks a worker that runs `work` and exits with the status it returns, or
// with 1 when `work` throws, its message then printed as the program's
// diagnostic on standard error. The worker dies with its parent, so a killed
// run leaves no worker behind.
template <class Work>
pid_t start_worker(Work&& work);

// Waits for any child; returns its pid and exit status (as run_logged).
struct ended_child {
  pid_t pid = -1;
  int exit_status = -1;
};
ended_child wait_any_child();

// The exit status of a waitpid status word.
int exit_status_of(int wait_status);

// Called first in every forked child.
void prepare_child();

// Called inside a worker's catch: prints the failure being handled as
// "program: message" on standard error, since the parent sees only the exit
// status; returns 1.
int report_worker_failure();

}  // namespace common

#include <unistd.h>

namespace common {

template <class Work>
pid_t start_worker(Work&& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    prepare_child();
    int status = 1;
    try {
      status = work();
    } catch (...) {
      status = report_worker_failure();
    }
    _exit(status);
  }
  return pid;
}

}  // namespace common
