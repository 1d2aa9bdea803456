// The command-line arguments that every program of this system answers. A run
// takes all it needs from the param group on standard input, so the only
// arguments are the two that users of command-line tools expect, and any
// other argument is a mistake worth stopping on before anything is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

struct program_description {
  std::string_view name;     // "sitebins"
  std::string_view version;  // "1.0.0"
  std::string_view usage;    // the synopsis, e.g. "sitebins [--help | --version] < param-file"
  std::string help;          // the whole text of --help
};

// Answers the arguments of main (argv[0], the program's path, is passed over).
// None: returns nullopt and the run goes on. "--help" or "--version" alone:
// prints the help text or "name version" on standard output and returns 0 (1
// when standard output cannot be written). Anything else: refuse_arguments.
std::optional<int> answer_command_line(const program_description& program, int argc, const char* const* argv);

// Prints "name: <problem>; usage: <usage>" on standard error, one line, and
// returns the exit status 2 of a usage mistake.
int refuse_arguments(const program_description& program, std::string_view problem);

}  // namespace common
