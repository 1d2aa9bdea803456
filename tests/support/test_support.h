// Helpers for end-to-end tests: a scratch directory, files in and out, and a
// run of a real program with its param group on standard input.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tests {

struct program_result {
  int exit_status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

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

// Runs `program` in `working_dir` with `standard_input` on its standard input.
program_result run_program(const std::string& program, std::string_view standard_input,
                           const std::filesystem::path& working_dir);

// Whole content of a file as bytes.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view content);

// The float values of a GrADS data file (native 4-byte records).
std::string floats_as_bytes(std::initializer_list<float> values);

}  // namespace tests
