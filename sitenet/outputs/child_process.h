// Running another program (GrADS, sitechart) and collecting what it prints.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sitenet::outputs {

struct process_outcome {
  bool started = false;  // false when the program could not be executed (not installed)
  int exit_status = -1;  // the exit status, or 128 + the signal that ended it
  std::string output;    // standard output and standard error together
};

// Runs arguments[0] (found on the PATH when it holds no slash) with the
// arguments, in `working_dir`, standard input from `input_file` (/dev/null
// when empty), and waits for it.
process_outcome run_process(const std::vector<std::string>& arguments, const std::filesystem::path& working_dir,
                            const std::filesystem::path& input_file = {});

// True when `program` is found on the PATH.
bool on_path(const std::string& program);

}  // namespace sitenet::outputs
