// The README runs as written: every command block, in reading order, in a
// scratch folder holding the example data set, with the programs installed
// from the build under test. The marker before each block says how it is
// checked (convention in the README's "Developing" section).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/readme/readme_blocks.h"
#include "tests/support/test_support.h"

namespace tests {

namespace {

// A status other than 0 from the shell, or -1 when no shell could be started, both count as not
// installed.
bool grads_installed() { return std::system("command -v grads >/dev/null 2>&1") == 0; }

// Decides whether missing GrADS fails the test or only skips it. The variable must read exactly
// "true"; "1" does not count.
bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    // Without a further line end, `end - start` is still at least as long as what remains, and
    // substr cuts it to the end of the text.
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// A home folder with the build installed under ~/.local, as the README's
// installation does, and its bin/ first on the PATH of every block.
void install_build(const std::filesystem::path& home) {
  // CMAKE_COMMAND and BUILD_DIR must be macros for string literals, since they are joined to their
  // neighbours at compile time. The single quotes keep paths with blanks in one piece.
  const std::string command = "'" CMAKE_COMMAND "' --install '" BUILD_DIR "' --prefix '" + (home / ".local").string() +
                              "' >'" + (home / "install.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_file(home / "install.log");
  const char* path = std::getenv("PATH");
  const std::string bin = (home / ".local" / "bin").string();
  // This changes the environment of the test process itself, which the programs started later
  // inherit. It stays changed until the process ends.
  ASSERT_EQ(setenv("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1), 0);
  ASSERT_EQ(setenv("HOME", home.c_str(), 1), 0);
}

// Each shown line may match any line of the file, so neither order nor neighbourhood is checked. A
// blank shown line needs a blank line in the file.
void check_excerpt(const readme_block& block, const std::filesystem::path& folder) {
  // Ends the check before read_file is asked for a file that is not there.
  ASSERT_TRUE(std::filesystem::exists(folder / block.file)) << block.file << " does not exist";
  const std::vector<std::string> file_lines = lines_of(read_file(folder / block.file));
  for (const std::string& shown : lines_of(block.text)) {
    bool found = false;
    for (const std::string& line : file_lines) found = found || matches_excerpt(shown, line);
    EXPECT_TRUE(found) << "no line of " << block.file << " reads: " << shown;
  }
}

void run_block(const readme_block& block, const std::filesystem::path& folder, const std::filesystem::path& script) {
  // With -e the script stops at its first failing command, and pipefail lets a failure inside a
  // pipe count. Otherwise only the last command would decide the status.
  write_file(script, "#!/bin/bash\nset -eo pipefail\n" + block.text);
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const program_result run = run_program(script.string(), "", folder);
  const std::string shown = "\n--- block:\n" + block.text + "--- stdout:\n" + run.out + "--- stderr:\n" + run.err;
  // The blocks after this one build on what it leaves, so a failed run ends the test.
  ASSERT_EQ(run.exit_status, block.status) << shown;
  // From here on the checks are EXPECTs, so one run reports all the texts and files that are
  // wrong, each with the block and its output.
  for (const std::string& text : block.stdout_texts) {
    EXPECT_NE(run.out.find(text), std::string::npos) << "standard output lacks \"" << text << "\"" << shown;
  }
  for (const std::string& text : block.stderr_texts) {
    EXPECT_NE(run.err.find(text), std::string::npos) << "standard error lacks \"" << text << "\"" << shown;
  }
  for (const std::string& name : block.creates) {
    const std::filesystem::path file = folder / name;
    // The order matters: file_size throws for a file that does not exist.
    EXPECT_TRUE(std::filesystem::is_regular_file(file) && std::filesystem::file_size(file) > 0)
        << name << " is missing or empty" << shown;
  }
  for (const file_text_check& check : block.file_texts) {
    EXPECT_NE(read_file(folder / check.file).find(check.text), std::string::npos)
        << check.file << " lacks \"" << check.text << "\"" << shown;
  }
}

// One test walks through all blocks instead of one test per block, because later blocks use the
// files that earlier ones leave in the folder.
TEST(Readme, every_command_block_does_what_its_text_says) {
  const parsed_readme readme = parse_readme(read_file(README_PATH));
  // All problems are listed before the test ends, so the markers can be put right in one go.
  for (const std::string& problem : readme.problems) ADD_FAILURE() << problem;
  ASSERT_TRUE(readme.problems.empty());

  scratch_dir scratch;
  // The home folder lies beside the example folder, so the installed programs and the install log
  // do not turn up among the files the blocks work on.
  const std::filesystem::path home = scratch.path() / "home";
  const std::filesystem::path folder = scratch.path() / "example";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(folder);
  install_build(home);
  // The example data set, as ./run-example makes it in example-output/.
  const program_result made = run_program(MAKE_EXAMPLE_DATA_PATH, "", folder);
  ASSERT_EQ(made.exit_status, 0) << made.err;

  // Asked after install_build, so the search uses the same PATH as the blocks.
  const bool grads = grads_installed();
  std::vector<int> left_for_grads;
  for (const readme_block& block : readme.blocks) {
    SCOPED_TRACE("README.md:" + std::to_string(block.line));
    switch (block.use) {
      case block_use::skip:
        break;
      case block_use::file:
        write_file(folder / block.file, block.text);
        break;
      case block_use::excerpt:
        check_excerpt(block, folder);
        break;
      case block_use::run:
        if (block.needs_grads && !grads) {
          left_for_grads.push_back(block.line);
          break;
        }
        // No two blocks open on the same line, so the line number gives each script a name of its
        // own. The script lies outside the folder the block runs in.
        run_block(block, folder, scratch.path() / ("block_" + std::to_string(block.line)));
        // A failed ASSERT leaves only the function it stands in, here run_block. This line carries
        // the failure on and ends the test.
        if (HasFatalFailure()) return;
        break;
    }
  }
  // Reported last, so that the blocks without a need for GrADS have been checked by then.
  // GTEST_SKIP marks the whole test as skipped, which CI must not let pass unseen.
  if (!left_for_grads.empty()) {
    ASSERT_FALSE(in_ci()) << "GrADS must be installed in CI";
    GTEST_SKIP() << "GrADS is not installed (Debian package grads): " << left_for_grads.size()
                 << " blocks that draw plots did not run";
  }
}

// The marker clauses, and the faults that the test reports instead of
// running a block in a way its author did not mean.
TEST(Readme, markers_say_how_a_block_is_checked) {
  struct row {
    const char* marker;
    const char* fault;  // "" when the marker is sound
  };
  // The second row puts a semicolon inside quotes and blanks at both ends. The rows with faults
  // each reach a different return of parse_marker or a different way into the same one.
  const row rows[] = {
      {"run", ""},
      {" run; creates a.txt b.grd; a.txt has \"x; y\"; stdout \"8\"; stderr \"warning\"; status 1 ", ""},
      {"run; needs grads", ""},
      {"file station.param", ""},
      {"excerpt stations/10637/series.txt", ""},
      {"skip: needs a Slurm cluster", ""},
      {"", "no run, file, excerpt or skip:"},
      {"creates a.txt", "no run, file, excerpt or skip:"},
      {"skip:", "skip: needs the reason why the block cannot run"},
      {"run; skip: no", "more than one of run, file, excerpt and skip:"},
      {"file", "file takes one file name"},
      {"file a b", "file takes one file name"},
      {"run; status x", "status takes a number 0 to 255"},
      {"run; stdout 8", "stdout takes one text in double quotes"},
      {"run; a.txt holds \"8\"", "unknown clause 'a.txt holds \"8\"'"},
      {"run; needs slurm", "needs takes grads"},
      {"file a.param; creates a.param", "checks of a run on a block that is not run"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.marker);
    // A fresh block for each row, since parse_marker adds to what the block already holds.
    readme_block block;
    EXPECT_EQ(parse_marker(r.marker, block), r.fault);
  }
  readme_block block;
  ASSERT_EQ(parse_marker("run; creates a b; a has \"x; y\"; status 3", block), "");
  EXPECT_EQ(block.creates, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(block.file_texts.size(), 1u);
  EXPECT_EQ(block.file_texts[0].text, "x; y");
  EXPECT_EQ(block.status, 3);
}

TEST(Readme, every_block_needs_its_marker) {
  const std::string text =
      "Text.\n\n"
      "<!-- check: run -->\n```sh\ntrue\n```\n\n"
      "```sh\nunmarked\n```\n\n"
      "<!-- check: skip: a reason\n   over two lines -->\n```sh\nslurm\n```\n"
      "<!-- check: run -->\n\n```sh\nafter a blank line\n```\n\n"
      "    indented code\n\n"
      "- a list\n    continued\n"
      "<!-- check: run -->\n```sh\nnever closed\n";
  const parsed_readme readme = parse_readme(text);
  ASSERT_EQ(readme.blocks.size(), 2u);
  EXPECT_EQ(readme.blocks[0].line, 4);
  EXPECT_EQ(readme.blocks[0].text, "true\n");
  EXPECT_EQ(readme.blocks[1].line, 14);
  // Four blanks: one from joining the two lines and three from the indentation of the second.
  EXPECT_EQ(readme.blocks[1].reason, "a reason    over two lines");
  EXPECT_EQ(readme.problems, (std::vector<std::string>{
                                 "README.md:8: a block without a marker <!-- check: ... --> on the line before it",
                                 "README.md:17: a marker without a block on the line after it",
                                 "README.md:19: a block without a marker <!-- check: ... --> on the line before it",
                                 "README.md:23: an indented code block: fence it with ``` and mark it",
                                 "README.md:28: a block that is never closed",
                             }));
}

TEST(Readme, excerpts_match_lines_with_gaps) {
  struct row {
    const char* pattern;
    const char* line;
    bool matches;
  };
  // In the row with two c's the first one is taken and the line still matches. The 9.6061 row
  // fails because the text after the last gap must end the line.
  const row rows[] = {
      {"1981 1 1 0 -5.63", "1981 1 1 0 -5.63", true},
      {"1981 1 1 0 -5.63", "1981 1 1 0 -5.631", false},
      {"10637 8.60 ... 9.606", "10637 8.60 50.05 1 1 0 -9.606 9.606", true},
      {"10637 8.60 ... 9.606", "10637 8.60 9.6061", false},
      {"a ... c ... e", "a b c d e", true},
      {"a ... c ... e", "a b c d c x e", true},
      {"a ... c ... e", "a b d e", false},
      {"ab...ba", "aba", false},  // the two ends may not overlap
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.pattern) + " | " + r.line);
    EXPECT_EQ(matches_excerpt(r.pattern, r.line), r.matches);
  }
}

}  // namespace

}  // namespace tests
