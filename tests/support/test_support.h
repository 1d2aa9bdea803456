// What the tests share: a scratch directory, files in and out, the one way to
// run a real program, a reproducible random stream, and small builders of
// the param groups and quantile files that the programs read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tests {

// ---- Running a program ----

struct program_result {
  int exit_status = -1;    // 128 + signal number when a signal ended the run
  bool timed_out = false;  // killed at the time limit: a hang
  std::string out;         // standard output, unless it went to a file of the caller's
  std::string err;         // standard error
};

struct run_options {
  std::vector<std::string> arguments = {};
  // "NAME=value" entries added to the program's environment.
  std::vector<std::string> environment = {};
  // Standard input read from this path (a directory, /proc/self/mem, ...)
  // instead of the text given to run_program.
  std::filesystem::path input_from = {};
  // Standard output written to this path (/dev/full, ...) instead of captured.
  std::filesystem::path output_to = {};
  // A run still going after this long is killed, with every process it
  // started, and reported as timed out; well above the slowest run of the
  // suite under the sanitizers.
  unsigned time_limit_seconds = 600;
};

// Runs `program` (a path, or a name looked up on PATH) in `working_dir` with
// `standard_input` on its standard input and waits for it, at most until the
// time limit. The program runs in a process group of its own.
program_result run_program(const std::string& program, std::string_view standard_input,
                           const std::filesystem::path& working_dir, const run_options& options = {});

// The exit status and, for a run killed at the time limit, that it hung,
// then standard error: for failure messages.
std::string describe(const program_result& result);

// Starts `program` like run_program but returns at once, for tests that signal
// or kill it midway: standard input from /dev/null, standard output and
// standard error together into `log`. wait_for_program collects it.
pid_t start_program(const std::string& program, const std::filesystem::path& working_dir,
                    const std::filesystem::path& log, const run_options& options = {});
// The exit status of a started program (128 + signal number).
int wait_for_program(pid_t pid);

// ---- Files ----

// A fresh directory under the system's temporary directory, removed at the end.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const { return (path_ / name).string(); }
  // Writes `content` to the named file and returns its full path.
  std::string write(std::string_view name, std::string_view content) const;
  // The whole content of the named file; empty when it does not exist.
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const { return std::filesystem::exists(path_ / name); }

 private:
  std::filesystem::path path_;
};

// Whole content of a file as bytes.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view content);

// The bytes of a GrADS data file holding these values (native 4-byte records).
std::string floats_as_bytes(const std::vector<float>& values);

// The 100 rank bin columns that end the header line of a rank histogram
// table, each after a blank: " f00@body:real" to " f99@body:real".
std::string bin_columns();

// `text` written `count` times.
std::string repeated(std::string_view text, int count);

// ---- Clients ----
// The Python clients that users read our files with, through Debian's Python
// (the first python3 on the PATH may be another); each reason names the
// packages to install.
bool xarray_installed();
extern const char* const xarray_missing;
bool pandas_installed();
extern const char* const pandas_missing;

// ---- Inputs ----

// A small deterministic stream (a 64-bit linear congruential generator), so
// that every run of a test draws the same numbers on every machine.
class test_random {
 public:
  explicit test_random(std::uint64_t seed) : state_(seed) {}
  // Uniform in [0, 1), from the upper 53 bits.
  double uniform();
  // Uniform in 0 .. n - 1 (n > 0), from the upper 32 bits.
  std::uint32_t below(std::uint32_t n);
  // `count` bytes of binary garbage.
  std::string bytes(std::size_t count);

 private:
  std::uint64_t next();
  std::uint64_t state_;
};

// Keys and values of a param group as written ("'out.txt'", ".true.", "6").
using param_keys = std::vector<std::pair<std::string, std::string>>;

// "&param", a line "  key = value" for each entry in order, then "/"; every
// line ends in `line_end`.
std::string param_group(const param_keys& keys, std::string_view line_end = "\n");

// The keys with each change applied in turn: a key already there takes the
// new value, another is added at the end, and an empty value drops the key.
param_keys with_keys(param_keys keys, const param_keys& changes);

// The keys of a sitebins run, which siteboot reads as well: series.txt,
// q.txt and boot.txt into out.txt (out.grd when grads_out is set), hours 0
// to 18 by 6, the year 2000, integer station codes, hours not rounded.
param_keys sitebins_keys();

// One record of a quantile file: `station` (the code, longitude and
// latitude as written), the date and hour, then q(k) = k + shift for
// k = 1 .. 99.
std::string quantile_record(std::string_view station, int month, int day, int hour, int shift = 0);

}  // namespace tests
