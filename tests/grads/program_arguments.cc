#include "program_arguments.h"

#include <sys/wait.h>

#include <cstdlib>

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
  const std::filesystem::path in = working_dir / ".stdin";
  const std::filesystem::path out = working_dir / ".stdout";
  const std::filesystem::path err = working_dir / ".stderr";
  write_file(in, standard_input);
  std::string command = "cd " + quoted(working_dir.string()) + " && exec " + quoted(program);
  for (const std::string& a : arguments) command += " " + quoted(a);
  command += " <" + quoted(in.string()) + " >" + quoted(out.string()) + " 2>" + quoted(err.string());
  const int status = std::system(command.c_str());
  program_result result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_file(out);
  result.err = read_file(err);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}
