// End-to-end runs of sitenet's local engine on a network of forty small
// stations, two of them broken.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/sitenet/test_network.h"

namespace tests {

namespace {

// Starts the sitenet program in a scratch folder, then checks its exit status, the start of what
// it prints and the files under its --out folder. A fixture writes the network's inputs anew for
// each of its tests, so a test may rewrite series or kill a run without touching the others. Two
// stations cannot succeed on those inputs, which is why 38 done, 2 failed and exit status 1 recur.
// Several tests compare whole result folders or files from two runs made differently: other worker
// counts, a station run by hand, a run killed and resumed. The help text is checked last, without
// a network.
const std::vector<std::string> run_arguments{"run", "--stations", "stations.tsv", "--template", "template.param"};

// Takes the first list by value, so appending changes a copy and the shared run_arguments stays as
// it is for the next call.
std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// GoogleTest builds a new fixture object for each test, so dir and the network in it belong to one
// test alone. Paths such as stations.tsv and the --out folder are relative to dir.
class LocalNetwork : public ::testing::Test {
 protected:
  void SetUp() override { write_test_network(dir.path(), forty_stations()); }
  // The words of more come last, after --out: run("out", {"--jobs", "2"}) ends in --out out --jobs
  // 2.
  program_result run(const std::string& out, const std::vector<std::string>& more = {}) {
    return run_sitenet(with(run_arguments, with({"--out", out}, more)), dir.path());
  }
  std::string read(const std::string& name) const { return dir.read(name); }
  scratch_dir dir;
};

// Without a newline, find gives npos and substr then returns the whole text, so output of a single
// unfinished line still compares.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// Why QMX fails: sitebins' own diagnostic, which names the cell without
// quantiles, not the " Quantiles missing!?" before it on standard output.
std::string no_quantiles_message(const std::filesystem::path& inputs) {
  return "sitebins: no quantiles for month 1, day 4, hour 0 in quantile_file '" + inputs.string() +
         "/QMX/quantiles.txt', needed by the value on line 7 of infile '" + inputs.string() + "/QMX/series.txt'";
}

// Files whose name ends in .tmp: what a run leaves only when it is killed.
std::vector<std::string> temporary_files(const std::filesystem::path& out) {
  std::vector<std::string> names;
  // The iterator throws when the folder does not exist, so an empty result means that the folder
  // was there and was searched through all its levels.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
    // extension() is the part from the last dot on, so plan.~site-4194304.tmp counts as .tmp
    // despite its earlier dot.
    if (entry.path().extension() == ".tmp") names.push_back(entry.path().string());
  }
  return names;
}

TEST_F(LocalNetwork, FailuresStayWithTheirStationAndTheRestIsPooled) {
  const program_result result = run("out", {"--jobs", "2"});
  EXPECT_EQ(result.exit_status, 1) << result.err;
  // The first line goes on after this text, so only as many characters as the summary has are
  // compared. The counts must agree with each other: 38 made now plus 0 up to date is 38 done, and
  // with 2 failed that is 40.
  const std::string summary = "sitenet: 40 stations: 38 done (38 made now, 0 up to date), 2 failed, ";
  EXPECT_EQ(first_line(result.out).substr(0, summary.size()), summary);
  const std::string inputs = (dir.path() / "inputs").string();
  const std::string no_quantiles = no_quantiles_message(dir.path() / "inputs");
  EXPECT_EQ(read("out/failed.tsv"),
            "code\tprogram\texit_status\tmessage\n"
            "10999\tsitebins\t1\tsitebins: cannot open infile '" + inputs +
                "/10999/series.txt': No such file or directory\n"
            "QMX\tsitebins\t1\t" + no_quantiles + "\n");
  EXPECT_NE(result.out.find("  failed: QMX  sitebins (exit status 1): " + no_quantiles + "\n"), std::string::npos)
      << result.out;
  // The log holds what sitebins wrote on both of its streams, while failed.tsv above has the
  // diagnostic alone.
  EXPECT_EQ(read("out/stations/QMX/log"), " Quantiles missing!?\n" + no_quantiles + "\n");

  // Each station's param group: the template's keys and its own files.
  EXPECT_EQ(read("out/stations/KAR/station.param"),
            "&param\n"
            "  infile = '" + inputs + "/KAR/series.txt'\n"
            "  quantile_file = '" + inputs + "/KAR/quantiles.txt'\n"
            "  msd_bootstrap_file = '" + inputs + "/KAR/bootstrap.txt'\n"
            "  outfile = 'rank_histograms.txt'\n"
            "  grads_out = .true., outfile_grads = 'rank_histograms.grd'\n"
            "  l_code_in_char = .true.\n"
            "  hour1 = 0, hour2 = 12, hour_step = 12\n"
            "  year1 = 2000, month1 = 1, year2 = 2001, month2 = 1\n"
            "  l_round_hour = .false.\n"
            "  miss = -9990000\n"
            "/\n");
  // The pool reads the stations' hours and their pooled lines.
  EXPECT_EQ(read("out/network/integer/sitepool.param"),
            "&param\n"
            "  infile = 'joined.txt'\n"
            "  text_output = 'summary.txt', outfile_q = 'q_pooled.txt'\n"
            "  outfile_p_values = 'p_values.txt', outfile_p_freq = 'p_freq.txt'\n"
            "  grads_out = .true., outfile_grads = 'pool.grd'\n"
            "  nbins_p = 10\n"
            "  hour1 = 0, hour2 = 24, hour_step = 12   ! the stations' hours and the pooled hour 24\n"
            "  l_code_in_char = .false.\n"
            "  miss = -9990000\n"
            "/\n");

  // Stations are joined in the order of the table, the broken ones left out.
  std::string integers, characters;
  // Builds the expected joined files from the stations' own histograms, appended in table order.
  // The first character decides the pool: in this network the integer codes begin with 1, and any
  // other code goes to the character pool. A test station with an integer code beginning otherwise
  // would need another rule here.
  for (const test_station& s : forty_stations()) {
    if (s.broken_series || s.missing_quantiles) {
      EXPECT_FALSE(dir.exists("out/stations/" + s.code + "/done")) << s.code;
      continue;
    }
    SCOPED_TRACE(s.code);
    const std::string histograms = read("out/stations/" + s.code + "/rank_histograms.txt");
    // An empty histogram would add nothing to the expected text, and the comparison of the joined
    // file could not show that the station was lost.
    ASSERT_FALSE(histograms.empty());
    (s.code[0] == '1' ? integers : characters) += histograms;
    EXPECT_TRUE(dir.exists("out/stations/" + s.code + "/rank_histograms.grd"));
  }
  EXPECT_EQ(read("out/network/integer/joined.txt"), integers);
  EXPECT_EQ(read("out/network/character/joined.txt"), characters);
  // Each station gives three lines, for hours 0 and 12 and the pooled hour 24, so 60 lines are 20
  // stations with integer codes. The other 18 of the 38 are in the character pool.
  EXPECT_EQ(read("out/network/integer/log"),
            "   Opened infile: joined.txt" + std::string(150, ' ') + "\n"
            "    Read infile: # of lines, # of stations:           60          20\n");
  // In a GrADS control file, ^ stands for the folder of the control file itself, so the run folder
  // can be moved without breaking the link to the data.
  EXPECT_NE(read("out/network/character/pool.ctl").find("DSET ^pool.grd\n"), std::string::npos);
  EXPECT_NE(read("out/stations/KAR/rank_histograms.ctl").find("DSET ^rank_histograms.grd\n"), std::string::npos);
  EXPECT_EQ(temporary_files(dir.path() / "out"), std::vector<std::string>{});
}

// A station's plots that cannot be drawn are an output that failed, not a
// failed pool: the pools are made and named as such.
TEST_F(LocalNetwork, AChartThatCannotBeDrawnIsNoFailedPool) {
  // The last argument puts a PATH without grads in the program's environment.
  const program_result result =
      run_sitenet(with(run_arguments, {"--out", "net", "--charts", "10100"}), dir.path(), {"PATH=/nonexistent"});
  // The two broken stations give status 1 by themselves, so it is the message checked next that
  // tells of the charts.
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.out.find("\nsitenet: output failed: charts of station 10100: GrADS (grads) is not on the PATH"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("pool failed"), std::string::npos) << result.out;
  EXPECT_TRUE(dir.exists("net/network/integer/summary.txt"));
  EXPECT_TRUE(dir.exists("net/network/character/summary.txt"));
}

TEST_F(LocalNetwork, StationResultsAreWhatSitebinsWritesAlone) {
  // Status 1 comes from the two broken stations; 10114 is not one of them and has its results.
  ASSERT_EQ(run("out").exit_status, 1);
  // The station's own param group, run by hand in its folder, gives the same files.
  scratch_dir again;
  // The group names its inputs by full path and its outputs by bare name, so it reads the same
  // data from any folder and writes into the one it is run in.
  const std::string param = read("out/stations/10114/station.param");
  const program_result alone = run_program(SITEBINS_PATH, param, again.path());
  ASSERT_EQ(alone.exit_status, 0) << alone.err;
  EXPECT_EQ(again.read("rank_histograms.txt"), read("out/stations/10114/rank_histograms.txt"));
  EXPECT_EQ(again.read("rank_histograms.grd"), read("out/stations/10114/rank_histograms.grd"));
}

TEST_F(LocalNetwork, SameBytesWhateverTheNumberOfWorkers) {
  run("one", {"--jobs", "1"});
  run("three", {"--jobs", "3"});
  const auto one = result_files(dir.path() / "one");
  // More than 228 files, so that two empty or nearly empty folders cannot pass as equal.
  EXPECT_GT(one.size(), 38u * 6);
  EXPECT_EQ(one, result_files(dir.path() / "three"));
}

TEST_F(LocalNetwork, SecondRunRedoesOnlyWhatChanged) {
  run("out");
  // KBQ's inputs are left alone by all the steps below, so its marker can be compared at the end.
  const std::string done = read("out/stations/KBQ/done");
  // One run in a chain: change is applied to the inputs, the run is made with options, and summary
  // is the expected start of its first line.
  struct step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> options;
    std::string summary;
  };
  const std::filesystem::path inputs = dir.path() / "inputs";
  // The order matters, as each step starts from the folder the last one left. One newline added to
  // 10121 makes 1 station and leaves 37 up to date. A series for 10999 then raises the stations
  // done from 38 to 39, and --force makes all 39 again. QMX stays failed throughout.
  const std::vector<step> steps{
      {"nothing changed: only the failed stations are tried again", [] {}, {},
       "sitenet: 40 stations: 38 done (0 made now, 38 up to date), 2 failed"},
      {"a series rewritten",
       [&] { write_file(inputs / "10121/series.txt", read_file(inputs / "10121/series.txt") + "\n"); },
       {},
       "sitenet: 40 stations: 38 done (1 made now, 37 up to date), 2 failed"},
      {"the missing series supplied",
       [&] { std::filesystem::copy_file(inputs / "10100/series.txt", inputs / "10999/series.txt"); },
       {},
       "sitenet: 40 stations: 39 done (1 made now, 38 up to date), 1 failed"},
      {"--force", [] {}, {"--force"}, "sitenet: 40 stations: 39 done (39 made now, 0 up to date), 1 failed"},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    const program_result result = run("out", s.options);
    EXPECT_EQ(first_line(result.out).substr(0, s.summary.size()), s.summary);
  }
  // --force has made KBQ again by now, so equal text means that the marker depends on the
  // station's inputs and options, not on when it was made.
  EXPECT_EQ(read("out/stations/KBQ/done"), done);
  EXPECT_EQ(read("out/failed.tsv"),
            "code\tprogram\texit_status\tmessage\nQMX\tsitebins\t1\t" + no_quantiles_message(inputs) + "\n");
}

TEST_F(LocalNetwork, KilledRunIsFinishedByRunningItAgain) {
  run("whole", {"--jobs", "1"});
  // The program is started without waiting for it, since the test has to watch its folder and kill
  // it midway. One job keeps the stations finishing one after another.
  const pid_t runner = start_program(SITENET_PATH, dir.path(), dir.path() / "killed.log",
                                     {.arguments = with(run_arguments, {"--out", "killed", "--jobs", "1"})});
  // The limit keeps the test from hanging when the run never finishes eight stations.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (done_count(dir.path() / "killed") < 8 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A negative number signals the whole process group, so the programs that the runner started die
  // with it and cannot go on writing into the folder. This needs the runner to lead a group of its
  // own.
  kill(-runner, SIGKILL);
  ASSERT_EQ(wait_for_program(runner), 128 + SIGKILL);
  // Counted again only after the runner has ended, because more stations may have finished between
  // the last poll and the kill.
  const int done_before = done_count(dir.path() / "killed");
  ASSERT_LT(done_before, 38) << "the run ended before it could be killed";
  // What a kill within a write leaves, in the run's folder and a station's.
  write_file(dir.path() / "killed/plan.~site-4194304.tmp", "half");
  // The run may have been killed before it came to QMX, so its folder may not exist yet; creating
  // one that exists is no error.
  std::filesystem::create_directories(dir.path() / "killed/stations/QMX");
  write_file(dir.path() / "killed/stations/QMX/done.~site-4194304.tmp", "half");

  // Stations finished before the kill must be kept, not made again: with 8 done before, the
  // summary reads 30 made now, 8 up to date.
  const program_result rest = run("killed", {"--jobs", "1"});
  const std::string summary = "sitenet: 40 stations: 38 done (" + std::to_string(38 - done_before) + " made now, " +
                              std::to_string(done_before) + " up to date), 2 failed, ";
  EXPECT_EQ(first_line(rest.out).substr(0, summary.size()), summary);
  EXPECT_EQ(result_files(dir.path() / "killed"), result_files(dir.path() / "whole"));
  // Both planted files must be gone too, including the one in the folder of a station that fails
  // again.
  EXPECT_EQ(temporary_files(dir.path() / "killed"), std::vector<std::string>{});
}

TEST_F(LocalNetwork, StatusCountsTheStations) {
  run("out");
  // The counts come from the run folder alone, as no station table is given. Failed stations do
  // not make status itself fail, so it exits with 0 where the run gave 1.
  const program_result status = run_sitenet({"status", "--out", "out"}, dir.path());
  EXPECT_EQ(status.exit_status, 0);
  EXPECT_EQ(first_line(status.out), "stations: 38 done, 2 failed, 0 pending, 40 in all");
}

// A station is what its table line says: a station whose rank histogram
// file carries another code (its quantile file is another station's) fails,
// naming both (read as a character code, 10107 is "101"); integer codes are
// compared as numbers.
TEST_F(LocalNetwork, AStationOfAnotherCodeThanItsTableLineFails) {
  const std::string base = "inputs/";
  // The code and the folder of the files are separate, so a row can claim a code that its files do
  // not carry: row("SEA", "10107") names station SEA with the files of 10107.
  const auto row = [&](const std::string& code, const std::string& files) {
    return code + "\t" + base + files + "/series.txt\t" + base + files + "/quantiles.txt\t" + base + files +
           "/bootstrap.txt\n";
  };
  dir.write("mixed.tsv", "code\tseries\tquantiles\tbootstrap\n" + row("010100", "10100") + row("SEA", "10107") +
                             row("727", "10107") + row("KBQ", "KBQ"));
  const program_result result = run_sitenet(
      {"run", "--stations", "mixed.tsv", "--template", "template.param", "--out", "mixed"}, dir.path());
  EXPECT_EQ(result.exit_status, 1) << result.err;
  const std::string summary = "sitenet: 4 stations: 2 done (2 made now, 0 up to date), 2 failed";
  EXPECT_EQ(first_line(result.out).substr(0, summary.size()), summary) << result.out;
  const std::string why = " (the code comes from the quantile file: is it another station's?)";
  // The program column says sitenet, not sitebins: the mismatch is found by sitenet's own
  // comparison of the codes.
  EXPECT_EQ(read("mixed/failed.tsv"),
            "code\tprogram\texit_status\tmessage\n"
            "SEA\tsitenet\t1\tthe rank histogram file carries station 101, but line 3 of the station table says SEA" +
                why + "\n"
            "727\tsitenet\t1\tthe rank histogram file carries station 10107, but line 4 of the station table says 727" +
                why + "\n");
  // A histogram of the wrong station must not stay under the name where results are looked for.
  EXPECT_FALSE(dir.exists("mixed/stations/SEA/rank_histograms.txt"));
}

}  // namespace

}  // namespace tests

namespace tests {
namespace {

// The help names every column of the station table and every file and
// folder that a run makes, in lines that fit a terminal.
TEST(SitenetHelp, ListsTheTablesColumnsAndTheRunFolder) {
  scratch_dir dir;
  const program_result help = run_sitenet({"--help"}, dir.path());
  ASSERT_EQ(help.exit_status, 0) << help.err;
  const std::size_t first = help.out.find("Station table:");
  const std::size_t end = help.out.find("\nExit status:");
  // Both positions are checked before use: substr throws when its start is npos, and a missing end
  // would silently take in the rest of the help.
  ASSERT_NE(first, std::string::npos) << help.out;
  ASSERT_NE(end, std::string::npos) << help.out;
  // The text is cut just before the newline that precedes "Exit status:". As the expected text
  // itself ends in a newline, a blank line must separate the two sections.
  EXPECT_EQ(help.out.substr(first, end - first),
            "Station table: tab-separated, a header line naming the columns code, series,\n"
            "quantiles and optionally bootstrap, name, lon, lat, reference, window and\n"
            "group; '#' starts a comment line; paths relative to the table's folder. A code\n"
            "of digits is an integer code, a code of three other characters a character\n"
            "code.\n"
            "Template: the sitebins \"&param ... /\" group without infile, quantile_file,\n"
            "msd_bootstrap_file, outfile, outfile_grads and l_code_in_char.\n"
            "\n"
            "The run folder DIR:\n"
            "  plan               the stations and options of the run, for its tasks\n"
            "  stations/<code>/   station.param, bootstrap_msd.txt and\n"
            "                     bootstrap_msd.txt.facts (when siteboot made it),\n"
            "                     rank_histograms.txt, rank_histograms.grd +\n"
            "                     rank_histograms.ctl, log, charts/ (--charts), and done\n"
            "                     (written last) or failed\n"
            "  network/integer/, network/character/\n"
            "                     joined.txt and sitepool's outputs (summary.txt,\n"
            "                     q_pooled.txt, p_values.txt, p_freq.txt, pool.grd +\n"
            "                     pool.ctl), sitepool.param and log\n"
            "  network.nc         every station that ended well, in one NetCDF file\n"
            "  maps/              maps of the stations' p-values, an hour each\n"
            "  report.html        the network's report page\n"
            "  failed.tsv         each failed station: program, exit status, message\n"
            "  slurm/             job scripts and job output (Slurm engine)\n");
}

}  // namespace
}  // namespace tests
