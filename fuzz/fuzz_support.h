// Whole-program fuzzing: one fuzz input holds a param group and the input
// files of a run, which the run reads from memory and whose outputs it
// writes to memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>

#include "common/memory_files.h"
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

// The input files of `sections` as "in1", "in2", ..., in memory.
common::memory_files input_files(const fuzz_sections& sections);

// One whole run on a fuzz input: the param group is first read with the
// program's own reader, and the run goes ahead only when `acceptable` says so
// of the parameters (what keeps a run short); then the program runs on its
// input files in memory, and writes its outputs there. A run_error is an
// expected outcome; anything else is a finding.
template <typename parameters_type>
int fuzz_whole_run(const std::uint8_t* data, std::size_t size, parameters_type (*read_parameters)(std::istream&),
                   bool (*acceptable)(const parameters_type&), int (*run)(std::istream&)) {
  const fuzz_sections sections = split_sections(data, size);
  const std::string group(sections.param_group);
  try {
    std::istringstream first(group);
    if (!acceptable(read_parameters(first))) return -1;
    common::memory_files files = input_files(sections);
    const common::memory_files_scope in_memory(files);
    std::istringstream parameters(group);
    run(parameters);
  } catch (const common::run_error&) {
  }
  return 0;
}

}  // namespace fuzz
