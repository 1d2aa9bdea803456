// A valid run of each program: its param group, its input files, its outputs
// and a check that every output is complete. The robustness tests spoil one
// piece of such a run at a time.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tests {

struct input_slot {
  std::string key;      // the param key that names the file
  std::string name;     // the file name the group gives
  std::string content;  // valid content, ending with a line end
  // One record of the file with placeholders: I where an integer goes, R
  // where a real goes. The other fields hold fixed valid values.
  std::string record_template;
  bool empty_is_failure = false;  // a file that must hold at least one line
  bool record_is_needed = false;  // a file of which not one record can be read stops the run
};

struct output_file {
  std::string key;   // the param key that names it; "out_dir" for the prefixed files of sitechart
  std::string name;  // the file name in the working directory
};

struct program_setup {
  std::string program;  // the name in its diagnostics
  std::string path;     // the executable
  param_keys group;
  std::vector<input_slot> inputs;
  std::vector<output_file> outputs;
  std::string integer_key;  // an integer key of the group
  // Empty when every output of a run with status 0 is complete, otherwise
  // what is missing. A documented stop that writes no output counts as complete.
  std::string (*incomplete)(const scratch_dir& dir, const program_result& run);
};

const std::vector<program_setup>& program_setups();
const program_setup& setup_of(const std::string& program);

// Writes every input file of the setup into `dir`.
void lay_out_inputs(const program_setup& setup, const scratch_dir& dir);

// The record template with its placeholders filled.
std::string fill_record(const std::string& record_template, const std::string& integer, const std::string& real);

}  // namespace tests
