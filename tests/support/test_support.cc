/*
 * Runs real programs for the tests and prepares the files and input text they work on. A run goes
 * through spawn, which forks, points the child's three standard streams at descriptors or paths
 * and executes the program. run_program then polls until the child ends or its time is up and
 * reads the captured output back from temporary files, while start_program returns the process id
 * at once, which the caller hands to wait_for_program to be reaped. The other helpers build param
 * groups, quantile records, random values and scratch directories, and probe for Python packages.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace tests {

namespace {

// An unnamed temporary file, gone when closed.
class temporary_file {
 public:
  temporary_file() : file_(std::tmpfile()) {
    if (file_ == nullptr) throw std::runtime_error("tmpfile failed");
  }
  ~temporary_file() { std::fclose(file_); }
  temporary_file(const temporary_file&) = delete;
  temporary_file& operator=(const temporary_file&) = delete;

  int fd() const { return fileno(file_); }
  void write_all(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
      throw std::runtime_error("cannot write a temporary file");
    }
    // The child inherits this descriptor together with its file offset, so without the rewind it
    // would start at the end and read nothing.
    std::rewind(file_);
  }
  std::string read_all() {
    std::string text;
    // The child's writes moved the shared offset to the end of its output; reading has to begin at
    // the start again.
    std::rewind(file_);
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  std::FILE* file_;
};

// Where the three standard streams of a child come from and go to: an open
// descriptor, or a path opened in the child.
struct stream_end {
  explicit stream_end(int open_fd) : fd(open_fd) {}
  stream_end(std::filesystem::path to_open, int open_flags) : path(std::move(to_open)), flags(open_flags) {}
  int fd = -1;
  std::filesystem::path path;
  int flags = 0;
};

// In the child: puts `end` on descriptor `target`, or ends the child.
void redirect(const stream_end& end, int target) {
  // The mode 0644 matters only when the flags hold O_CREAT and the file is new.
  const int fd = end.fd >= 0 ? end.fd : open(end.path.c_str(), end.flags, 0644);
  if (fd < 0 || dup2(fd, target) < 0) _exit(127);
}

pid_t spawn(const std::string& program, const std::filesystem::path& working_dir, const run_options& options,
            const stream_end& in, const stream_end& out, const stream_end& err) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> words{program};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `words`, which must not grow or change from here until
  // execvp.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // A copy that can be modified, because putenv takes a char* and keeps the pointer instead of
  // copying the entry.
  std::vector<std::string> environment = options.environment;

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // A group of its own, so that a hang is killed with all it started.
    setpgid(0, 0);
    // The streams are opened before chdir, so a relative stream path is resolved against the
    // caller's directory and not against `working_dir`.
    redirect(in, 0);
    redirect(out, 1);
    redirect(err, 2);
    if (chdir(working_dir.c_str()) != 0) _exit(127);
    // Set before execvp, so a PATH entry given here also decides where the program is looked up.
    for (std::string& entry : environment) putenv(entry.data());
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which exit would run and flush a second time.
    _exit(127);
  }
  setpgid(child, child);  // also here, so that it holds before the parent signals the group
  return child;
}

int status_of(int wait_status) {
  // An exit code of 3 stays 3; a death by SIGKILL, signal 9, becomes 137.
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

}  // namespace

program_result run_program(const std::string& program, std::string_view standard_input,
                           const std::filesystem::path& working_dir, const run_options& options) {
  // Output goes to files and not to pipes, so a child that writes a lot never blocks on a full
  // pipe while the parent only polls.
  temporary_file in_text, out_text, err_text;
  if (options.input_from.empty()) in_text.write_all(standard_input);
  const stream_end in =
      options.input_from.empty() ? stream_end(in_text.fd()) : stream_end(options.input_from, O_RDONLY);
  const stream_end out = options.output_to.empty() ? stream_end(out_text.fd())
                                                   : stream_end(options.output_to, O_WRONLY | O_CREAT | O_TRUNC);
  const pid_t child = spawn(program, working_dir, options, in, out, stream_end(err_text.fd()));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.time_limit_seconds);
  // The pause doubles from 200 microseconds up to 20 milliseconds (200, 400, ... 12800, 20000):
  // short runs return quickly and long ones cost little polling.
  auto pause = std::chrono::microseconds(200);
  program_result result;
  int status = 0;
  for (;;) {
    // With WNOHANG the result is 0 while the child still runs, which falls through to the deadline
    // check.
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() >= deadline) {
      // The negative id signals the whole process group. The child has not been reaped yet, so its
      // id cannot have passed to another process.
      kill(-child, SIGKILL);
      // Reaps the killed child and fills `status`; an interrupted wait is repeated.
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(20000));
  }
  result.exit_status = status_of(status);
  if (options.output_to.empty()) result.out = out_text.read_all();
  result.err = err_text.read_all();
  if (result.timed_out) {
    result.err += "run_program: " + program + " was killed after the time limit of " +
                  std::to_string(options.time_limit_seconds) + " s: a hang\n";
  }
  return result;
}

std::string describe(const program_result& result) {
  std::string text = "exit status " + std::to_string(result.exit_status);
  if (result.timed_out) text += " (killed at the time limit: a hang)";
  return text + ", standard error:\n" + result.err;
}

// Of `options`, only the arguments and the environment take effect here; the stream paths and the
// time limit are not consulted.
pid_t start_program(const std::string& program, const std::filesystem::path& working_dir,
                    const std::filesystem::path& log, const run_options& options) {
  return spawn(program, working_dir, options, stream_end("/dev/null", O_RDONLY),
               stream_end(log, O_WRONLY | O_CREAT | O_TRUNC), stream_end(log, O_WRONLY | O_APPEND));
}

int wait_for_program(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return status_of(status);
}

scratch_dir::scratch_dir() {
  // mkdtemp replaces the six X characters in this string, so `pattern` holds the real name
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "stationtest.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

scratch_dir::~scratch_dir() {
  // With an error code remove_all reports a failed removal there instead of throwing, which in a
  // destructor would end the test process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string scratch_dir::write(std::string_view name, std::string_view content) const {
  write_file(path_ / name, content);
  return file(name);
}

std::string scratch_dir::read(std::string_view name) const { return read_file(path_ / name); }

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened yields no characters, so the result is an empty string and not an
  // exception.
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string floats_as_bytes(const std::vector<float>& values) {
  std::string bytes(values.size() * sizeof(float), '\0');
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

std::string bin_columns() {
  std::string columns;
  for (int j = 0; j < 100; ++j) columns += (j < 10 ? " f0" : " f") + std::to_string(j) + "@body:real";
  return columns;
}

std::string repeated(std::string_view text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

std::uint64_t test_random::next() {
  // Unsigned arithmetic wraps modulo 2^64, which gives the same sequence on every machine.
  state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
  return state_;
}

// The shift leaves 53 bits, which a double holds exactly. Dividing by 2^53 keeps the largest draw,
// 2^53 - 1, below 1.
double test_random::uniform() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

// The upper half is used because the low bits of such a generator repeat after short periods.
std::uint32_t test_random::below(std::uint32_t n) { return static_cast<std::uint32_t>(next() >> 32) % n; }

std::string test_random::bytes(std::size_t count) {
  std::string bytes(count, '\0');
  // Each byte takes one draw, so `count` also sets how far the stream advances.
  for (char& byte : bytes) byte = static_cast<char>(next() >> 56);
  return bytes;
}

std::string param_group(const param_keys& keys, std::string_view line_end) {
  std::string group = "&param" + std::string(line_end);
  for (const auto& [key, value] : keys) group += "  " + key + " = " + value + std::string(line_end);
  return group + "/" + std::string(line_end);
}

param_keys with_keys(param_keys keys, const param_keys& changes) {
  for (const auto& [key, value] : changes) {
    // Searched anew for each change, since erasing or appending may invalidate earlier iterators.
    // Only the first entry with the key is touched, and dropping an absent key does nothing.
    auto found = keys.begin();
    while (found != keys.end() && found->first != key) ++found;
    if (value.empty()) {
      if (found != keys.end()) keys.erase(found);
    } else if (found != keys.end()) {
      found->second = value;
    } else {
      keys.emplace_back(key, value);
    }
  }
  return keys;
}

// param_group writes values verbatim, so text values carry their own single quotes.
param_keys sitebins_keys() {
  return {
      {"infile", "'series.txt'"},
      {"outfile", "'out.txt'"},
      {"quantile_file", "'q.txt'"},
      {"msd_bootstrap_file", "'boot.txt'"},
      {"hour1", "0"},
      {"hour2", "18"},
      {"hour_step", "6"},
      {"year1", "2000"},
      {"year2", "2000"},
      {"month1", "1"},
      {"month2", "12"},
      {"grads_out", ".false."},
      {"outfile_grads", "'out.grd'"},
      {"l_code_in_char", "F"},
      {"l_round_hour", ".false."},
  };
}

std::string quantile_record(std::string_view station, int month, int day, int hour, int shift) {
  std::string record = std::string(station) + " " + std::to_string(month) + " " + std::to_string(day) + " " +
                       std::to_string(hour);
  // With a shift of 2 the values run from 3 to 101.
  for (int k = 1; k <= 99; ++k) record += " " + std::to_string(k + shift);
  return record + "\n";
}

// A missing interpreter also gives a nonzero status, so it counts as not installed.
bool xarray_installed() { return std::system("/usr/bin/python3 -c 'import xarray, netCDF4' >/dev/null 2>&1") == 0; }

const char* const xarray_missing =
    "xarray or netCDF4 is missing for /usr/bin/python3 (Debian packages python3-xarray and python3-netcdf4; "
    "./run-tests installs them when run as root)";

bool pandas_installed() { return std::system("/usr/bin/python3 -c 'import pandas, numpy' >/dev/null 2>&1") == 0; }

const char* const pandas_missing =
    "pandas or numpy is missing for /usr/bin/python3 (Debian packages python3-pandas and python3-numpy; "
    "./run-tests installs them when run as root)";

}  // namespace tests
