// sitenet's Slurm engine against a real single-node Slurm, which
// tools/start-slurm brings up before these tests and tools/stop-slurm stops
// after them (a CTest fixture).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "tests/sitenet/test_network.h"

namespace tests {

namespace {

// Runs sitenet as a separate program on a forty-station network, through its local and slurm
// engines, and checks exit statuses, messages and result files. SetUp fails or skips the test when
// Slurm is not up, and otherwise writes the network into the fixture's scratch folder. run_on and
// slurm_command work in that folder and pass the same SLURM_CONF, so sitenet and the tests' own
// squeue, scancel and scontrol talk to one Slurm. Two stations are broken on purpose, so a full
// run ends with status 1 until a test repairs them.
const std::filesystem::path slurm_dir = SLURM_TEST_DIR;
// Built from slurm_dir during start-up, so it must stay below it: globals of one source file are
// initialized in the order they are written.
const std::string slurm_conf = "SLURM_CONF=" + (slurm_dir / "slurm.conf").string();

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

class SlurmNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    // The null check has to come first, since a std::string cannot be built from a null pointer.
    // Only the exact text "true" counts: with CI=1 the tests are skipped, not failed.
    const bool in_ci = std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true";
    std::string reason;
    if (std::filesystem::exists(slurm_dir / "unavailable")) {
      reason = "Slurm could not be brought up: " + read_file(slurm_dir / "unavailable");
    } else if (!std::filesystem::exists(slurm_dir / "slurm.conf")) {
      reason = "tools/start-slurm has not run; run these tests through ctest, which starts and stops Slurm";
    }
    if (!reason.empty()) {
      // FAIL and GTEST_SKIP both return from SetUp, and gtest then leaves out the test body, so no
      // test runs without its network.
      if (in_ci) FAIL() << reason;
      GTEST_SKIP() << reason;
    }
    write_test_network(dir.path(), forty_stations());
  }

  program_result sitenet(const std::vector<std::string>& arguments) {
    return run_sitenet(arguments, dir.path(), {slurm_conf});
  }
  program_result run_on(const std::string& engine, const std::string& out, const std::vector<std::string>& more) {
    std::vector<std::string> arguments{"run", "--stations", "stations.tsv", "--template", "template.param",
                                       "--out", out, "--engine", engine};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return sitenet(arguments);
  }
  program_result slurm_command(const std::string& command, const std::vector<std::string>& arguments) {
    return run_program(command, "", dir.path(), {.arguments = arguments, .environment = {slurm_conf}});
  }
  // Waits until squeue no longer shows the jobs.
  void wait_for(const std::string& jobs) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < give_up) {
      const program_result queue = slurm_command("squeue", {"--noheader", "--jobs=" + jobs, "--format=%i"});
      // Both conditions are needed: an squeue that fails may print nothing on its standard output,
      // and that must not pass for an empty queue.
      if (queue.exit_status == 0 && queue.out.empty()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // FAIL contains a plain return, so this helper has to stay void.
    FAIL() << "the jobs " << jobs << " did not end";
  }
  scratch_dir dir;
};

// "job array 12 (tasks 0-9) and pool job 13": the two job ids.
std::pair<std::string, std::string> job_ids(const std::string& out) {
  std::smatch m;
  // The task list may be a range or a mixture, "0-9" or "2,10-19". Without a match both ids come
  // back empty, which the caller must check before using them in a Slurm command.
  if (!std::regex_search(out, m, std::regex("job array ([0-9]+) \\(tasks [-0-9,]+\\) and pool job ([0-9]+)"))) {
    return {};
  }
  return {m[1], m[2]};
}

TEST_F(SlurmNetwork, SameBytesAsTheLocalEngine) {
  const program_result local = run_on("local", "local", {});
  ASSERT_EQ(local.exit_status, 1) << local.err;
  // 40 stations at 4 per task make 10 tasks, hence "tasks 0-9" in the message below.
  const program_result slurm = run_on("slurm", "slurm", {"--per-task", "4", "--wait"});
  EXPECT_EQ(slurm.exit_status, 1) << slurm.out << slurm.err;
  EXPECT_TRUE(std::regex_search(first_line(slurm.out),
                                std::regex("^sitenet: submitted job array [0-9]+ \\(tasks 0-9\\) and pool job [0-9]+ "
                                           "\\(after the array\\)$")))
      << slurm.out;
  EXPECT_NE(slurm.out.find("\nsitenet: 40 stations: 38 done, 2 failed\n"), std::string::npos) << slurm.out;
  const auto files = result_files(dir.path() / "slurm");
  // More than 228 files, that is over six for each of the 38 good stations. This keeps the
  // comparison below from passing on two empty lists.
  EXPECT_GT(files.size(), 38u * 6);
  EXPECT_EQ(files, result_files(dir.path() / "local"));
  // network.nc is outside what result_files collects, so it is only checked for having content,
  // not compared between the engines.
  EXPECT_EQ(read_file(dir.path() / "slurm/network.nc").empty(), false);
}

TEST_F(SlurmNetwork, CancelledHalfOfTheArrayIsFinishedByRunningAgain) {
  ASSERT_EQ(run_on("local", "local", {}).exit_status, 1);
  // Held, so that half of the array can be cancelled before any task starts.
  const program_result submitted = run_on("slurm", "slurm", {"--per-task", "2", "--sbatch-args", "--hold"});
  ASSERT_EQ(submitted.exit_status, 0) << submitted.err;
  const auto [array, pool] = job_ids(submitted.out);
  ASSERT_FALSE(array.empty()) << submitted.out;
  // At 2 stations per task the array has tasks 0-19, and task t holds stations 2t and 2t+1.
  // Cancelling 10-19 therefore takes away stations 20-39, QMX (index 23) among them.
  ASSERT_EQ(slurm_command("scancel", {array + "_[10-19]"}).exit_status, 0);
  // Both jobs are named here because wait_for waits for both: one left on hold would keep it
  // waiting until its limit.
  ASSERT_EQ(slurm_command("scontrol", {"release", array + "," + pool}).exit_status, 0);
  wait_for(array + "," + pool);

  // Stations 0-19 ran (10999 among them failed); 20-39 never started.
  const program_result status = sitenet({"status", "--out", "slurm"});
  EXPECT_EQ(status.exit_status, 0);
  EXPECT_EQ(first_line(status.out), "stations: 19 done, 1 failed, 20 pending, 40 in all") << status.out;
  EXPECT_NE(status.out.find("slurm jobs: array " + array + " pool " + pool + "\n"), std::string::npos) << status.out;

  // Again: only the tasks with stations not done are submitted.
  const program_result again = run_on("slurm", "slurm", {"--per-task", "2", "--wait"});
  EXPECT_EQ(again.exit_status, 1) << again.err;
  // Task 2 holds stations 4 and 5, and 10999 at index 5 failed; tasks 10-19 are the cancelled
  // ones. The other tasks have both stations done and are left out.
  EXPECT_TRUE(std::regex_search(first_line(again.out), std::regex("\\(tasks 2,10-19\\)"))) << again.out;
  EXPECT_EQ(result_files(dir.path() / "slurm"), result_files(dir.path() / "local"));
}

TEST_F(SlurmNetwork, SbatchRefusalIsReportedBeforeAnyStationRuns) {
  const program_result result = run_on("slurm", "out", {"--sbatch-args", "--partition=nosuch"});
  EXPECT_EQ(result.exit_status, 1);
  // rfind with position 0 can match only at the start, so this tests that the message begins with
  // the text.
  EXPECT_EQ(result.err.rfind("sitenet: sbatch refused the job task.sh (exit status 1): sbatch: error: ", 0), 0u)
      << result.err;
  EXPECT_NE(result.err.find("nosuch"), std::string::npos) << result.err;
  EXPECT_EQ(done_count(dir.path() / "out"), 0);
}

TEST_F(SlurmNetwork, UpToDateNetworkSubmitsThePoolJobAlone) {
  ASSERT_EQ(run_on("slurm", "out", {"--wait"}).exit_status, 1);
  // 10999 has no series file yet, so a plain copy works. It is the first of two repairs, which
  // bring the run from 38 to 39 done.
  std::filesystem::copy_file(dir.path() / "inputs/10100/series.txt", dir.path() / "inputs/10999/series.txt");
  // The fixed station is redone; then nothing is left but the pool.
  const program_result fixed = run_on("slurm", "out", {"--wait"});
  EXPECT_NE(fixed.out.find("sitenet: 40 stations: 39 done, 1 failed\n"), std::string::npos) << fixed.out;
  // copy_file throws if the target exists, so QMX's incomplete file has to go first. With a
  // complete file in its place the next run ends with status 0.
  std::filesystem::remove(dir.path() / "inputs/QMX/quantiles.txt");
  std::filesystem::copy_file(dir.path() / "inputs/KAR/quantiles.txt", dir.path() / "inputs/QMX/quantiles.txt");
  ASSERT_EQ(run_on("slurm", "out", {"--wait"}).exit_status, 0);
  const program_result done = run_on("slurm", "out", {"--wait"});
  EXPECT_EQ(done.exit_status, 0) << done.out;
  EXPECT_TRUE(std::regex_search(first_line(done.out),
                                std::regex("^sitenet: submitted no station tasks \\(every station is up to date\\) "
                                           "and pool job [0-9]+$")))
      << done.out;
}

}  // namespace

}  // namespace tests
