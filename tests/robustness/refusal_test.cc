// The refusals every program shares, from the param group reader and the
// opening of its input files: each run stops before writing anything, with
// status 1 and one line naming the key or file. sitenet refuses, with status
// 2 and before any station runs, a value that a program it runs would refuse
// at every station. Each program's own tests keep only the refusals that are
// its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/robustness/program_setups.h"
#include "tests/sitenet/test_network.h"
#include "tests/support/test_support.h"

namespace tests {

namespace {

struct refusal {
  std::string name;
  std::string standard_input;
  std::string message;  // after "program: "
};

std::vector<refusal> refusals_of(const program_setup& setup) {
  std::string unclosed = param_group(setup.group);
  unclosed.erase(unclosed.rfind('/'));
  std::vector<refusal> rows = {
      {"no param group", "infile = 'series.txt'\n", "no &param group on standard input"},
      {"an unknown key", param_group(with_keys(setup.group, {{"colour", "3"}})),
       "unknown key 'colour' in the param group"},
      {"a real for an integer key", param_group(with_keys(setup.group, {{setup.integer_key, "0.5"}})),
       "key '" + setup.integer_key + "' in the param group: '0.5' is not an integer"},
      {"no closing slash", unclosed, "the param group has no closing slash"},
  };
  for (const input_slot& slot : setup.inputs) {
    rows.push_back({slot.key + " not set", param_group(with_keys(setup.group, {{slot.key, ""}})),
                    "the param group does not set the key '" + slot.key + "'"});
    rows.push_back({slot.key + " missing", param_group(with_keys(setup.group, {{slot.key, "'none.txt'"}})),
                    "cannot open " + slot.key + " 'none.txt': No such file or directory"});
    rows.push_back({slot.key + " a directory", param_group(with_keys(setup.group, {{slot.key, "'sub'"}})),
                    "cannot read " + slot.key + " 'sub': Is a directory"});
  }
  return rows;
}

// The files under the directory, with their contents.
std::vector<std::pair<std::string, std::string>> files_in(const scratch_dir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    files.emplace_back(entry.path().lexically_relative(dir.path()).string(),
                       entry.is_regular_file() ? read_file(entry.path()) : "(directory)");
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Refusals, shared_by_every_program) {
  for (const program_setup& setup : program_setups()) {
    for (const refusal& r : refusals_of(setup)) {
      SCOPED_TRACE(setup.program + ": " + r.name);
      const scratch_dir dir;
      lay_out_inputs(setup, dir);
      std::filesystem::create_directory(dir.path() / "sub");
      const auto before = files_in(dir);
      const program_result run = run_program(setup.path, r.standard_input, dir.path());
      EXPECT_EQ(run.exit_status, 1) << describe(run);
      EXPECT_EQ(run.err, setup.program + ": " + r.message + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(files_in(dir), before);
    }
  }
}

// A limit of siteboot or sitepool, given to sitenet for a network that is
// otherwise ready to run: refused before the run folder, let alone a
// station's folder, is made.
struct argument_refusal {
  std::vector<std::string> arguments;  // added to a valid `sitenet run`
  std::string message;                 // standard error: the program, the flag and the limit
};

TEST(Refusals, limits_of_the_programs_that_sitenet_runs) {
  const std::vector<argument_refusal> rows = {
      {{"--samples", "2000000"}, "sitenet: --samples: Value 2000000 not in range 1 to 1000000; see sitenet --help\n"},
      {{"--samples", "1000001"}, "sitenet: --samples: Value 1000001 not in range 1 to 1000000; see sitenet --help\n"},
      {{"--samples", "0"}, "sitenet: --samples: Value 0 not in range 1 to 1000000; see sitenet --help\n"},
      {{"--nbins-p", "101"}, "sitenet: --nbins-p: nbins_p = 101 lies outside 1 to 100; see sitenet --help\n"},
      {{"--nbins-p", "0"}, "sitenet: --nbins-p: nbins_p = 0 lies outside 1 to 100; see sitenet --help\n"},
  };
  for (const argument_refusal& r : rows) {
    SCOPED_TRACE("sitenet: " + r.arguments[0] + " " + r.arguments[1]);
    const scratch_dir dir;
    write_test_network(dir.path(), {{"10637"}, {"KAB"}});
    const auto before = files_in(dir);
    std::vector<std::string> arguments{"run",           "--stations", "stations.tsv", "--template",
                                       "template.param", "--out",     "out"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    const program_result run = run_sitenet(arguments, dir.path());
    EXPECT_EQ(run.exit_status, 2) << describe(run);
    EXPECT_EQ(run.err, r.message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(files_in(dir), before);
  }
}

}  // namespace

}  // namespace tests
