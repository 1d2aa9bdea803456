// Whole-program fuzzing: one fuzz input holds a param group and the input
// files of a run, which go to a scratch directory that the program runs in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>

#include "common/run_error.h"

namespace fuzz {

// The byte that separates the sections of a fuzz input: the param group, then
// the files "in1", "in2", "in3". The last file takes the rest, separators and all.
inline constexpr char section_separator = '\x1e';
inline constexpr std::size_t max_input_files = 3;

struct fuzz_sections {
  std::string_view param_group;
  std::array<std::string_view, max_input_files> files{};
  std::size_t n_files = 0;  // sections after the param group; a file past them is missing
};

fuzz_sections split_sections(const std::uint8_t* data, std::size_t size);

// Makes a fresh directory under TMPDIR (or /tmp) and makes it the working
// directory of the process; done once, by LLVMFuzzerInitialize.
void enter_scratch_dir();

// Removes whatever the last run left in the scratch directory, then writes
// the input files of `sections` as "in1", "in2", ...
void lay_out_run(const fuzz_sections& sections);

// True when every name stays inside the working directory: a fuzzed param
// group must not make a run write anywhere else.
bool all_names_local(std::initializer_list<std::string_view> names);

// One whole run on a fuzz input: the param group is first read with the
// program's own reader, and the run goes ahead only when `acceptable` says so
// of the parameters (every file inside the scratch directory, and what else
// keeps a run short); then the input files are laid out and the program runs.
// A run_error is an expected outcome; anything else is a finding.
template <typename parameters_type>
int fuzz_whole_run(const std::uint8_t* data, std::size_t size, parameters_type (*read_parameters)(std::istream&),
                   bool (*acceptable)(const parameters_type&), int (*run)(std::istream&)) {
  const fuzz_sections sections = split_sections(data, size);
  const std::string group(sections.param_group);
  try {
    std::istringstream first(group);
    if (!acceptable(read_parameters(first))) return -1;
    lay_out_run(sections);
    std::istringstream parameters(group);
    run(parameters);
  } catch (const common::run_error&) {
  }
  return 0;
}

}  // namespace fuzz
