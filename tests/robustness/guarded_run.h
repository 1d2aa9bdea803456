// Runs a real program the way hostile conditions meet it: standard input
// from any path (a directory, a file that cannot be read), standard output to
// any path (/dev/full), and a time limit after which a hang is reported.
#pragma once

#include <filesystem>
#include <string>

namespace tests {

struct guarded_result {
  int exit_status = -1;  // 128 + signal number when a signal ended the run
  bool timed_out = false;
  std::string out;  // standard output, when it went to a file of its own
  std::string err;  // standard error
};

// Runs `program` in `working_dir` with standard input read from `input_path`.
// Standard output goes to `output_path` or, when it is empty, is captured.
// A run still going after `time_limit_seconds` is killed and marked timed out.
guarded_result run_guarded(const std::string& program, const std::filesystem::path& working_dir,
                           const std::filesystem::path& input_path, const std::filesystem::path& output_path = {},
                           unsigned time_limit_seconds = 120);

// The exit status and, when the run did not end normally, what ended it, for
// failure messages.
std::string describe(const guarded_result& result);

}  // namespace tests
