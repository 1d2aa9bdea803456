// GrADS in batch mode, for tests that read the programs' GrADS data files back
// through their descriptors and render the plot scripts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.h"

namespace tests {

// True when the grads command is on the path.
bool grads_installed();

inline constexpr const char* grads_missing =
    "GrADS is not installed (Debian package grads; ./run-tests installs it when run as root)";

// Runs "grads -blc 'run script.gs'" in `dir` on the script text and returns
// what GrADS printed.
std::string run_grads(const scratch_dir& dir, std::string_view script);

// One read: GrADS commands that set the dimensions, then an expression whose
// values GrADS prints.
struct grads_read {
  std::string label;
  std::string setup;  // commands separated by ';'
  std::string expression;
};

// A script that opens `descriptor` and prints every read's values with nine
// significant digits after a line "@@label".
std::string read_script(std::string_view descriptor, const std::vector<grads_read>& reads);

// The values that GrADS printed for `label`, in its order (the first varying
// dimension fastest); an undefined value reads as grads_undefined.
std::vector<double> printed_values(std::string_view output, std::string_view label);
inline constexpr double grads_undefined = -9.99e8;

// Compares values GrADS printed with the numbers of a text output, which are
// rounded to 6 decimals; a text value equal to `miss` must be undefined in GrADS.
void expect_same_values(std::string_view label, const std::vector<double>& grads, const std::vector<double>& text,
                        double miss = -9990000.0);

// The blank-separated words of a text line; numbers of the text outputs.
std::vector<std::string> words(std::string_view line);
double number(const std::string& word);
std::vector<std::string> lines(std::string_view text);

}  // namespace tests
