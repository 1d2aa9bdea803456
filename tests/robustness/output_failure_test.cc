// Outputs that cannot be written: a full disk (/dev/full), a missing
// directory, an output path that is a directory. The run must stop with a
// diagnostic naming the file and status 1, never pass for success.
#include <gtest/gtest.h>

#include <string>

#include "tests/robustness/program_setups.h"
#include "tests/support/test_support.h"

namespace tests {

namespace {

enum class fault { full_disk, missing_directory, directory };

struct fault_case {
  const char* name;
  fault kind;
};

const fault_case fault_cases[] = {
    {"a full disk", fault::full_disk},
    {"a missing directory", fault::missing_directory},
    {"a directory at the output path", fault::directory},
};

// One line "program: message" naming `named`, status 1, no hang.
void expect_failure_naming(const program_setup& setup, const program_result& run, const std::string& named) {
  ASSERT_FALSE(run.timed_out) << describe(run);
  ASSERT_EQ(run.exit_status, 1) << describe(run);
  EXPECT_EQ(run.err.rfind(setup.program + ": ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_NE(run.err.find(named), std::string::npos) << "the diagnostic does not name " << named << ": " << run.err;
}

TEST(OutputFailures, every_output_of_every_program) {
  for (const program_setup& setup : program_setups()) {
    for (const output_file& output : setup.outputs) {
      for (const fault_case& c : fault_cases) {
        SCOPED_TRACE(setup.program + " " + output.name + ": " + c.name);
        const bool prefixed = output.key == "out_dir";  // a file named by a prefix and a fixed part
        const scratch_dir dir;
        lay_out_inputs(setup, dir);
        param_keys group = setup.group;
        std::string named = "'" + output.name + "'";
        std::string reason;
        switch (c.kind) {
          case fault::full_disk:
            if (prefixed) {
              std::filesystem::create_symlink("/dev/full", dir.path() / output.name);
            } else {
              group = with_keys(group, {{output.key, "'/dev/full'"}});
              named = "'/dev/full'";
            }
            reason = "cannot write " + named + ": No space left on device";
            break;
          case fault::missing_directory:
            if (prefixed) {
              // The whole prefix lacks its directory: the first command file already fails.
              group = with_keys(group, {{"out_dir", "'no_such_dir/c_'"}});
              named = "'no_such_dir/c_vrange_commands'";
            } else {
              group = with_keys(group, {{output.key, "'no_such_dir/" + output.name + "'"}});
              named = "'no_such_dir/" + output.name + "'";
            }
            reason = "cannot create " + named + ": No such file or directory";
            break;
          case fault::directory:
            std::filesystem::create_directory(dir.path() / output.name);
            reason = "cannot create " + named + ": Is a directory";
            break;
        }
        const std::string input = dir.write(".group", param_group(group));
        const program_result run = run_program(setup.path, "", dir.path(), {.input_from = input});
        EXPECT_EQ(run.exit_status, 1) << describe(run);
        EXPECT_EQ(run.err, setup.program + ": " + reason + "\n");
      }
    }
  }
}

// Standard output carries the progress lines of sitepool and the quantile
// stop of sitebins; a full disk there must not pass for success either.
TEST(OutputFailures, standard_output_on_a_full_disk) {
  {
    const program_setup& setup = setup_of("sitepool");
    const scratch_dir dir;
    lay_out_inputs(setup, dir);
    const std::string input = dir.write(".group", param_group(setup.group));
    const program_result run =
        run_program(setup.path, "", dir.path(), {.input_from = input, .output_to = "/dev/full"});
    expect_failure_naming(setup, run, "standard output");
  }
  {
    const program_setup& setup = setup_of("sitebins");
    const scratch_dir dir;
    lay_out_inputs(setup, dir);
    dir.write("q.txt", "");  // no quantiles: the run stops with " Quantiles missing!?"
    const std::string input = dir.write(".group", param_group(setup.group));
    const program_result run =
        run_program(setup.path, "", dir.path(), {.input_from = input, .output_to = "/dev/full"});
    expect_failure_naming(setup, run, "standard output");
  }
}

}  // namespace

}  // namespace tests
