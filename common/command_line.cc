/*
 * Handles the command line of a program that takes no arguments besides a lone --help or
 * --version: an empty result lets the program go on, and a number is the exit status to end with.
 */
#include "common/command_line.h"

#include <cstdio>
#include <span>
#include <string>

namespace common {

namespace {

bool print_on_standard_output(std::string_view text) {
  // fwrite may only fill the buffer, so a full disk can show up first at the flush.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

}  // namespace

std::optional<int> answer_command_line(const program_description& program, int argc, const char* const* argv) {
  const std::span<const char* const> arguments(argv + 1, argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  if (arguments.empty()) return std::nullopt;
  const std::string_view first = arguments[0];
  if (arguments.size() == 1 && (first == "--help" || first == "--version")) {
    const std::string text = first == "--help" ? std::string(program.help)
                                               : std::string(program.name) + " " + std::string(program.version) + "\n";
    if (print_on_standard_output(text)) return 0;
    std::fprintf(stderr, "%.*s: cannot write standard output\n", static_cast<int>(program.name.size()),
                 program.name.data());
    return 1;
  }
  // Names the argument that does not fit: "x" both for "--help x" and for "x --help".
  const std::string_view refused = first == "--help" || first == "--version" ? std::string_view(arguments[1]) : first;
  return refuse_arguments(program, "unexpected argument '" + std::string(refused) + "'");
}

int refuse_arguments(const program_description& program, std::string_view problem) {
  // The views need not end in a null character, so each is printed with its length.
  std::fprintf(stderr, "%.*s: %.*s; usage: %.*s\n", static_cast<int>(program.name.size()), program.name.data(),
               static_cast<int>(problem.size()), problem.data(), static_cast<int>(program.usage.size()),
               program.usage.data());
  return 2;
}

}  // namespace common
