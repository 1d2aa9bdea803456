#include "program_arguments.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

program_result run_with_arguments(const std::string& program, const std::vector<std::string>& arguments,
                                  std::string_view standard_input, const std::filesystem::path& working_dir) {
  const std::filesystem::path in = working_dir / ".stdin";
  const std::filesystem::path out = working_dir / ".stdout";
  const std::filesystem::path err = working_dir / ".stderr";
  write_file(in, standard_input);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (chdir(working_dir.c_str()) != 0 || !std::freopen(in.c_str(), "rb", stdin) ||
        !std::freopen(out.c_str(), "wb", stdout) || !std::freopen(err.c_str(), "wb", stderr)) {
      _exit(127);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  program_result result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_file(out);
  result.err = read_file(err);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}
