#include "tests/grads/program_arguments.h"

#include <filesystem>

namespace tests {

namespace {

// The word quoted for the shell: in single quotes, each single quote closed,
// escaped and reopened.
std::string quoted(const std::string& word) {
  std::string text = "'";
  for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

}  // namespace

program_result run_with_arguments(const std::string& program, const std::vector<std::string>& arguments,
                                  std::string_view standard_input, const std::filesystem::path& working_dir) {
  // run_program starts a program without arguments: a small script starts
  // this one with them.
  const std::filesystem::path script = working_dir / ".with_arguments";
  std::string text = "#!/bin/sh\nexec " + quoted(program);
  for (const std::string& a : arguments) text += " " + quoted(a);
  write_file(script, text + "\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  program_result result = run_program(script.string(), standard_input, working_dir);
  std::filesystem::remove(script);
  return result;
}

}  // namespace tests
