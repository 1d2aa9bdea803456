// The run folder is sitenet's own: it never touches a file it did not make,
// refuses inputs that lie where it writes, holds one network, and reads back
// only regular files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "common/text_fields.h"
#include "sitenet/plan.h"
#include "tests/sitenet/test_network.h"

namespace tests {

namespace {

// Every file under `dir` with its content, links as their targets' names.
std::map<std::string, std::string> files_under(const std::filesystem::path& dir) {
  // Keys are paths relative to `dir`, in sorted order, so two snapshots of a folder can be
  // compared with ==. An added, removed or changed file makes them differ; folders get no entry of
  // their own.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).string();
    // This test has to come first: is_regular_file follows links, so a link to a file would
    // otherwise be recorded with its target's content, and a link replaced by a copy would go
    // unnoticed.
    if (entry.is_symlink()) {
      files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[name] = read_file(entry.path());
    } else if (entry.is_fifo()) {
      // A FIFO is recorded by a fixed word and not read, since opening one for reading waits until
      // a writer comes.
      files[name] = "FIFO";
    }
  }
  return files;
}

// For files in folders that may not exist yet, such as out/network before a first run. Folders
// that already exist are left as they are.
void write_made(const scratch_dir& dir, const std::string& name, const std::string& content) {
  std::filesystem::create_directories((dir.path() / name).parent_path());
  dir.write(name, content);
}

// Without a newline find gives npos, and substr then returns the whole text; an empty text gives
// an empty line.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The fields come in the order of `header` below, and the two are meant to be joined: row("KAR",
// "inputs/KAR") starts with KAR, a tab and inputs/KAR/series.txt.
std::string row(const std::string& code, const std::string& folder) {
  return code + "\t" + folder + "/series.txt\t" + folder + "/quantiles.txt\t" + folder + "/bootstrap.txt\n";
}
const std::string header = "code\tseries\tquantiles\tbootstrap\n";

// sitenet with a time limit: a run that waits on a FIFO fails the test, not the suite.
program_result run_briefly(const std::vector<std::string>& arguments, const std::filesystem::path& working_dir) {
  return run_program(SITENET_PATH, "", working_dir, {.arguments = arguments, .time_limit_seconds = 60});
}

// `out` is passed on as given, relative to the working folder of the run. The template is always
// template.param, so a case that needs another one writes its arguments out in full.
std::vector<std::string> run_arguments(const std::string& table, const std::string& out,
                                       const std::vector<std::string>& more = {}) {
  std::vector<std::string> arguments{"run", "--stations", table, "--template", "template.param", "--out", out};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The user's files in the run folder, also ones whose names end in a number
// and ".tmp" as temporary files of other programs do, outlive runs and a
// forced run.
TEST(SitenetRunFolder, FilesItDidNotMakeAreLeftAlone) {
  scratch_dir dir;
  write_test_network(dir.path(), {{"10100"}, {"KAR"}});
  // Both names are chosen to look like leftovers of an interrupted write, the second one of the
  // run's own plan.
  dir.write("my.2024.tmp", "mine\n");
  dir.write("plan.2024.tmp", "mine too\n");
  // With "." the scratch folder itself is the run folder, so the user's files and the inputs lie
  // beside the plan and stations/.
  const program_result first = run_sitenet(run_arguments("stations.tsv", "."), dir.path());
  ASSERT_EQ(first.exit_status, 0) << first.out << first.err;
  // These two are written only after the first run, which makes their folders. A stations/ that
  // existed before it, without a plan, would have the run refused, as a case of the next test
  // shows.
  dir.write("stations/10100/notes.2024.tmp", "notes\n");
  dir.write("network/integer/draft.7.tmp", "draft\n");
  // The first pass resumes a finished run; the second, with --force, starts the network over, when
  // old files of the run are most likely to be cleared away.
  for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--force"}}) {
    const program_result again = run_sitenet(run_arguments("stations.tsv", ".", more), dir.path());
    EXPECT_EQ(again.exit_status, 0) << again.err;
  }
  EXPECT_EQ(dir.read("my.2024.tmp"), "mine\n");
  EXPECT_EQ(dir.read("plan.2024.tmp"), "mine too\n");
  EXPECT_EQ(dir.read("stations/10100/notes.2024.tmp"), "notes\n");
  EXPECT_EQ(dir.read("network/integer/draft.7.tmp"), "draft\n");
}

// `setup` changes a fresh test network before the run, and `arguments` is the whole command line,
// so a case can put any one of the inputs inside the run folder.
struct refusal {
  const char* what;
  std::function<void(const scratch_dir&)> setup;
  std::vector<std::string> arguments;
  std::string message;  // standard error
};

// Inputs where the run writes, and a folder of someone else's stations, are
// refused before anything is written or removed.
TEST(SitenetRunFolder, InputsWhereItWritesAreRefusedBeforeAnyWork) {
  // The text starts with the quote that closes the run folder's name, so each expected message
  // ends in that name without a closing quote.
  const std::string where = "', where sitenet writes its own files; choose another --out, or move the file\n";
  // Copying a folder onto an existing one copies its contents, so `to` is created first and then
  // holds series.txt and the other files directly. The originals under inputs/ stay in place.
  const auto copy_station = [](const scratch_dir& dir, const std::string& code, const std::string& to) {
    std::filesystem::create_directories(dir.path() / to);
    std::filesystem::copy(dir.path() / "inputs" / code, dir.path() / to, std::filesystem::copy_options::recursive);
  };
  // The setups capture copy_station by reference and run in the loop below, while it is still in
  // scope. The messages give the path relative to the run folder, whatever way the input was
  // reached: through a link, or as out/plan, which is shown as 'plan'.
  const std::vector<refusal> cases{
      {"--out . with the station inputs under stations/<code>/",
       [&](const scratch_dir& dir) {
         // Both stations lie where the run would write, and the message names the first one in the
         // table and its series file. bootstrap_msd.txt is a name that a run uses for its own
         // output, so a run that went ahead could replace the user's file.
         copy_station(dir, "10100", "stations/10100");
         copy_station(dir, "KAR", "stations/KAR");
         dir.write("stations/10100/bootstrap_msd.txt", "the user's own\n");
         dir.write("stations/10100/notes.2024.tmp", "notes\n");
         dir.write("example.tsv", header + row("10100", "stations/10100") + row("KAR", "stations/KAR"));
       },
       run_arguments("example.tsv", "."),
       "sitenet: the series file of station 10100 is 'stations/10100/series.txt' in the run folder '." + where},
      {"a bootstrap file in a station folder of the run",
       [&](const scratch_dir& dir) {
         // Only the bootstrap file of KAR is taken from the run folder; its series and quantiles
         // come from inputs/. One misplaced file is enough to refuse the table, even in its second
         // row.
         copy_station(dir, "KAR", "out/stations/KAR");
         dir.write("given.tsv", header + row("10100", "inputs/10100") +
                                    "KAR\tinputs/KAR/series.txt\tinputs/KAR/quantiles.txt\tout/stations/KAR/"
                                    "bootstrap.txt\n");
       },
       run_arguments("given.tsv", "out"),
       "sitenet: the bootstrap file of station KAR is 'stations/KAR/bootstrap.txt' in the run folder 'out" + where},
      {"a quantile file reached through a link into maps/",
       [&](const scratch_dir& dir) {
         copy_station(dir, "KAR", "out/maps");
         // The link's target is read relative to the folder of the link, so it leads to out/maps
         // in the scratch folder. The link itself lies outside out/: comparing the path as written
         // would not find the conflict, it has to be resolved first.
         std::filesystem::create_symlink("out/maps/quantiles.txt", dir.path() / "q_link.txt");
         dir.write("linked.tsv", header + "KAR\tinputs/KAR/series.txt\tq_link.txt\tinputs/KAR/bootstrap.txt\n");
       },
       run_arguments("linked.tsv", "out"),
       "sitenet: the quantile file of station KAR is 'maps/quantiles.txt' in the run folder 'out" + where},
      {"the table in network/",
       [&](const scratch_dir& dir) {
         // out/network does not exist yet, hence write_made. The row's paths climb two folders
         // because the table lies in out/network.
         write_made(dir, "out/network/stations.tsv", header + row("10100", "../../inputs/10100"));
       },
       run_arguments("out/network/stations.tsv", "out"),
       "sitenet: the station table is 'network/stations.tsv' in the run folder 'out" + where},
      {"the template as the run's plan",
       [&](const scratch_dir& dir) { write_made(dir, "out/plan", dir.read("template.param")); },
       {"run", "--stations", "stations.tsv", "--template", "out/plan", "--out", "out"},
       "sitenet: the template is 'plan' in the run folder 'out" + where},
      {"a folder of stations that no run made",
       [&](const scratch_dir& dir) { write_made(dir, "out/stations/10100/bootstrap_msd.txt", "the user's own\n"); },
       run_arguments("stations.tsv", "out"),
       "sitenet: the folder 'out' already holds stations/, but no run of sitenet (no plan): a run would write into "
       "it; choose another --out\n"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    write_test_network(dir.path(), {{"10100"}, {"KAR"}});
    c.setup(dir);
    // The snapshot is taken after the setup, so it includes the misplaced files. Equality after
    // the run then shows that it wrote, changed and removed no file.
    const std::map<std::string, std::string> before = files_under(dir.path());
    const program_result result = run_sitenet(c.arguments, dir.path());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(files_under(dir.path()), before);
  }
}

// The test network's stations without a bootstrap column: siteboot makes each
// station's bootstrap file, with the network's rho.
std::string table_of(const std::vector<std::string>& codes) {
  std::string table = "code\tseries\tquantiles\n";
  for (const std::string& code : codes) {
    table += code + "\tinputs/" + code + "/series.txt\tinputs/" + code + "/quantiles.txt\n";
  }
  return table;
}

// Eight Januaries (days 1 to 10, hours 0 and 12) of a station whose yearly
// means persist from one year to the next: offsets of an AR(1) with phi 0.8,
// drawn from `seed`, so that each network of them estimates its own rho.
void write_persistent_series(const std::filesystem::path& file, std::uint64_t seed) {
  // The same seed gives the same file, so the rho that a network estimates can be repeated from
  // run to run.
  test_random random{seed};
  std::string series;
  double offset = 0.0;
  for (int year = 2000; year <= 2007; ++year) {
    // Drawn once a year, outside the day loop, so that the 20 values of a year share one offset.
    // With a first draw of 0.75 the offset is 0.25; a draw of 0.5 in the next year leaves 0.8 *
    // 0.25 = 0.2 of it.
    offset = 0.8 * offset + (random.uniform() - 0.5);
    for (int day = 1; day <= 10; ++day) {
      for (const int hour : {0, 12}) {
        // The offset moves the middle of the year's values: 0.25 gives 50 + 15 = 65, around which
        // the second draw scatters them. The clamp keeps extreme sums within 0.5 to 99.5.
        const double value = std::clamp(50.0 + 60.0 * offset + 40.0 * (random.uniform() - 0.5), 0.5, 99.5);
        char line[64];
        // Year, month, day, hour and value, as in "2000 1 1 0 65.00"; the month is fixed at 1. The
        // longest line, for a day and an hour of two digits, has 19 characters with its newline.
        std::snprintf(line, sizeof line, "%d 1 %d %d %.2f\n", year, day, hour, value);
        series += line;
      }
    }
  }
  write_file(file, series);
}

// Returns the line from its fixed beginning to its end, or an empty string if the run printed
// none. Two runs without the line would thus compare as equal, which the check that two tables
// differ in rho guards against.
std::string rho_line(const std::string& out) {
  const std::size_t at = out.find("sitenet: yearly offsets correlated rho = ");
  return at == std::string::npos ? "" : first_line(out.substr(at));
}

// A folder holds one network: a run of another table or other options is
// refused, naming what differs; --force starts the network over, and then
// it is what a fresh run of the new table makes, rho included.
TEST(SitenetRunFolder, AnotherTableIsRefusedAndForceStartsItOver) {
  scratch_dir dir;
  write_test_network(dir.path(), {{"10100"}, {"10107"}, {"10114"}, {"10121"}, {"10128"}});
  std::uint64_t seed = 3;
  // Seeds 3 to 7 in the order of the codes, so no two stations share their offsets. This must
  // follow write_test_network, whose series files it replaces.
  for (const char* code : {"10100", "10107", "10114", "10121", "10128"})
    write_persistent_series(dir.path() / "inputs" / code / "series.txt", seed++);
  // The window runs from January 2000 to January 2007 and the hours are 0 and 12, to match the
  // series just written.
  dir.write("template.param",
            "&param\n hour1 = 0, hour2 = 12, hour_step = 12\n year1 = 2000, month1 = 1, year2 = 2007, month2 = 1\n"
            " l_round_hour = .false.\n/\n");
  // The two tables share only station 10100, so going from a to b adds two stations and drops two.
  dir.write("a.tsv", table_of({"10100", "10107", "10114"}));
  dir.write("b.tsv", table_of({"10100", "10121", "10128"}));
  const std::vector<std::string> options{"--samples", "40", "--seed", "7"};
  const program_result a = run_sitenet(run_arguments("a.tsv", "net", options), dir.path());
  ASSERT_EQ(a.exit_status, 0) << a.out << a.err;

  const std::string force =
      "; run with --force to start the network over in it (every station redone, rho estimated anew), or choose "
      "another --out\n";
  const std::string refused = "sitenet: the run folder 'net' holds the run of another table or other options: ";
  // A run into the folder of table a that must be refused. The message is put together from
  // `refused`, the differences and `force`.
  struct change {
    const char* what;
    std::vector<std::string> arguments;
    std::string message;
  };
  // At most three differences are named: two stations added and two left out give three names "and
  // 1 more". The last case reads the run's own rho from the plan in net, so the list can only be
  // built after the first run has succeeded.
  const std::vector<change> changes{
      {"another table", run_arguments("b.tsv", "net", options),
       refused + "station 10121 added; station 10128 added; station 10107 left out; and 1 more" + force},
      {"other options", run_arguments("a.tsv", "net", {"--samples", "50", "--seed", "7", "--null", "ar1"}),
       refused + "--samples 50 (the run's: 40); --null ar1 (the run's: ar1-year)" + force},
      {"a rho given", run_arguments("a.tsv", "net", {"--samples", "40", "--seed", "7", "--year-correlation", "0.2"}),
       refused + "--year-correlation " + siteboot::year_correlation_text(0.2) + " (the run's: " +
           siteboot::year_correlation_text(*sitenet::read_plan(dir.path() / "net").options.year_correlation) + ")" +
           force},
  };
  for (const change& c : changes) {
    SCOPED_TRACE(c.what);
    const program_result result = run_sitenet(c.arguments, dir.path());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, c.message);
    // Nothing on standard output: the refusal comes before the run reports its rho or a summary.
    EXPECT_EQ(result.out, "");
  }
  // What changes no result resumes the run.
  const program_result same =
      run_sitenet(run_arguments("a.tsv", "net", {"--seed", "7", "--samples", "40", "--jobs", "1"}), dir.path());
  // The options are the same in another order, and --jobs is not among those compared. That 3
  // stations are up to date also shows that the refused runs before it left the folder intact.
  EXPECT_EQ(same.exit_status, 0) << same.err;
  const std::string resumed = "sitenet: 3 stations: 3 done (0 made now, 3 up to date), 0 failed";
  EXPECT_EQ(first_line(same.out).substr(0, resumed.size()), resumed);
  // The rho itself must be the same; only the remark in brackets changes. The old line is cut at "
  // (" and the new remark is put in its place.
  EXPECT_EQ(rho_line(same.out), rho_line(a.out).substr(0, rho_line(a.out).find(" (")) + " (kept from the run's plan)");

  std::vector<std::string> forced = run_arguments("b.tsv", "net", options);
  forced.push_back("--force");
  const program_result b = run_sitenet(forced, dir.path());
  ASSERT_EQ(b.exit_status, 0) << b.err;
  // The yardstick for the forced run: the same table and options in a folder that has never held
  // another network.
  const program_result fresh = run_sitenet(run_arguments("b.tsv", "fresh", options), dir.path());
  ASSERT_EQ(fresh.exit_status, 0) << fresh.err;
  EXPECT_EQ(rho_line(b.out), rho_line(fresh.out));
  // Without this the equality above would prove little: if both tables gave the same rho, a forced
  // run that kept the old one would pass as well.
  EXPECT_NE(rho_line(a.out), rho_line(fresh.out)) << "the two tables must differ in rho for this test to tell";
  // Station 10100 is in both tables. Its files from the first run were made with the rho of table
  // a, so they match the fresh ones only if it was really redone.
  for (const std::string code : {"10100", "10121", "10128"}) {
    SCOPED_TRACE(code);
    for (const std::string name : {"bootstrap_msd.txt", "bootstrap_msd.txt.facts", "rank_histograms.txt", "done"}) {
      EXPECT_EQ(dir.read("net/stations/" + code + "/" + name), dir.read("fresh/stations/" + code + "/" + name))
          << name;
    }
    // siteboot's report in the log names the bootstrap file by its final name.
    const std::string log = dir.read("net/stations/" + code + "/log");
    // Each station's seed is derived from the run's seed and its code, so 10100 keeps the same
    // seed in both tables, whatever its row or its neighbours.
    const std::string seed = std::to_string(sitenet::station_seed(7, code));
    EXPECT_NE(log.find("samples (seed " + seed + ") to 'bootstrap_msd.txt'\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find(".tmp"), std::string::npos) << log;
  }
  // The pooled result must match too, not only the files of the single stations.
  EXPECT_EQ(dir.read("net/network/integer/summary.txt"), dir.read("fresh/network/integer/summary.txt"));
}

// A damaged plan is set aside with a warning, and the run goes on.
TEST(SitenetRunFolder, ADamagedPlanIsReplacedWithAWarning) {
  scratch_dir dir;
  write_test_network(dir.path(), {{"10100"}, {"KAR"}});
  ASSERT_EQ(run_sitenet(run_arguments("stations.tsv", "out"), dir.path()).exit_status, 0);
  dir.write("out/plan", "sitenet plan 1\nsamples\tmany\n");
  const program_result again = run_sitenet(run_arguments("stations.tsv", "out"), dir.path());
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_EQ(again.err, "sitenet: warning: the run's plan cannot be read (" + (dir.path() / "out/plan").string() +
                           ", line 2: 'many' is no number); it is replaced, rho is estimated anew and the table is "
                           "not compared with the run's\n");
  // Losing the plan costs no station work: both stations still count as up to date.
  const std::string resumed = "sitenet: 2 stations: 2 done (0 made now, 2 up to date), 0 failed";
  EXPECT_EQ(first_line(again.out).substr(0, resumed.size()), resumed);
  EXPECT_EQ(first_line(dir.read("out/plan")), "sitenet plan 1");
  // The new plan has to be readable, not merely present, and must list both stations again.
  EXPECT_EQ(sitenet::read_plan(dir.path() / "out").stations.size(), 2u);
}

// A FIFO where sitenet reads is refused by name, never waited on.
TEST(SitenetRunFolder, AFifoIsRefusedNotWaitedOn) {
  // One file replaced by a FIFO after a complete run, and the command that would then meet it.
  struct fifo_case {
    const char* what;
    std::string fifo;  // made after a first run into out/
    std::vector<std::string> arguments;
    std::string message;  // @OUT@: the run folder's absolute path
  };
  // Starts with the quote that closes the path. The inputs and the plan have a shorter message,
  // without the advice to remove the file.
  const std::string not_regular = "' is not a regular file (a FIFO, a device or a folder), where sitenet keeps a "
                                  "file of its run; remove it\n";
  // For a plan it cannot read, run names the absolute path and status the path as given, hence the
  // mark in one message and not in the other. The log case needs --force: both stations are up to
  // date after the first run, so a plain rerun would not redo them.
  const std::vector<fifo_case> cases{
      {"the station table", "fifo.tsv", run_arguments("fifo.tsv", "out"),
       "sitenet: cannot read 'fifo.tsv': it is not a regular file (a FIFO, a device or a folder)\n"},
      {"the template", "fifo.param",
       {"run", "--stations", "stations.tsv", "--template", "fifo.param", "--out", "out"},
       "sitenet: cannot read 'fifo.param': it is not a regular file (a FIFO, a device or a folder)\n"},
      {"the plan, for run", "out/plan", run_arguments("stations.tsv", "out"),
       "sitenet: cannot read '@OUT@/plan': it is not a regular file (a FIFO, a device or a folder)\n"},
      {"the plan, for status", "out/plan", {"status", "--out", "out"},
       "sitenet: cannot read 'out/plan': it is not a regular file (a FIFO, a device or a folder)\n"},
      {"a station's done record", "out/stations/KAR/done", run_arguments("stations.tsv", "out"),
       "sitenet: '@OUT@/stations/KAR/done" + not_regular},
      {"a station's log", "out/stations/10100/log", run_arguments("stations.tsv", "out", {"--force"}),
       "sitenet: '@OUT@/stations/10100/log" + not_regular},
      {"the failed table", "out/failed.tsv", run_arguments("stations.tsv", "out"),
       "sitenet: '@OUT@/failed.tsv" + not_regular},
  };
  for (const fifo_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    write_test_network(dir.path(), {{"10100"}, {"KAR"}});
    ASSERT_EQ(run_sitenet(run_arguments("stations.tsv", "out"), dir.path()).exit_status, 0);
    // mkfifo fails if the name is taken, so the file of the first run has to go first. Removing a
    // name that does not exist, such as fifo.tsv, is no error.
    std::filesystem::remove(dir.path() / c.fifo);
    ASSERT_EQ(mkfifo((dir.path() / c.fifo).c_str(), 0644), 0);
    const std::map<std::string, std::string> before = files_under(dir.path());
    // Run with the time limit, since a program that opened the FIFO for reading would wait for a
    // writer that never comes.
    const program_result result = run_briefly(c.arguments, dir.path());
    EXPECT_EQ(result.exit_status, 1);
    std::string message = c.message;
    const std::string out = (dir.path() / "out").string();
    // Puts the real folder in place of the five characters of the mark. The path is known only
    // now, as each case has its own scratch folder; messages without the mark stay as they are.
    if (const std::size_t at = message.find("@OUT@"); at != std::string::npos) message.replace(at, 5, out);
    EXPECT_EQ(result.err, message);
    // The FIFO was there when the snapshot was taken, so it must still be there: sitenet asks the
    // user to remove it and does not do so itself.
    EXPECT_EQ(files_under(dir.path()), before);
  }
}

// A path longer than the system allows fails its station, with a readable
// reason, and the others run.
TEST(SitenetRunFolder, APathTooLongFailsItsStationAlone) {
  scratch_dir dir;
  write_test_network(dir.path(), {{"10100"}, {"KAR"}});
  // Common file systems allow 255 bytes in one name, so 300 characters bring the error "File name
  // too long" and not a plain missing file.
  const std::string long_folder(300, 'x');
  // The bad station comes first, so KAR can only be done if the run goes on after the failure.
  dir.write("long.tsv", header + "10100\tinputs/" + long_folder + "/series.txt\tinputs/10100/quantiles.txt\t"
                                 "inputs/10100/bootstrap.txt\n" + row("KAR", "inputs/KAR"));
  const program_result result = run_sitenet(run_arguments("long.tsv", "out"), dir.path());
  // One failed station makes the whole run end with 1, although the other one was completed.
  EXPECT_EQ(result.exit_status, 1) << result.err;
  const std::string summary = "sitenet: 2 stations: 1 done (1 made now, 0 up to date), 1 failed";
  EXPECT_EQ(first_line(result.out).substr(0, summary.size()), summary) << result.out << result.err;
  const std::string path = (dir.path() / "inputs" / long_folder / "series.txt").string();
  // The whole table is compared: a header and one row, with sitenet itself as the program that
  // failed. The long path goes through common::shown_text, so the expected row follows the way
  // such text is displayed.
  EXPECT_EQ(dir.read("out/failed.tsv"), "code\tprogram\texit_status\tmessage\n10100\tsitenet\t1\tthe path of the "
                                        "series file '" + common::shown_text(path) +
                                        "' cannot be used: File name too long; move it to a shorter path\n");
  // The done record shows that KAR was finished, not merely begun.
  EXPECT_TRUE(dir.exists("out/stations/KAR/done"));
}

}  // namespace

}  // namespace tests
