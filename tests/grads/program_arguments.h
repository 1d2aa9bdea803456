// Running a program with command-line arguments, for the tests of --help,
// --version, refused arguments and sitectl's program name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.h"

namespace tests {

program_result run_with_arguments(const std::string& program, const std::vector<std::string>& arguments,
                                  std::string_view standard_input, const std::filesystem::path& working_dir);

}  // namespace tests
