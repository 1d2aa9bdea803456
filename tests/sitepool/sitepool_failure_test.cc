// Runs of sitepool that must stop: a diagnostic naming the key, file or limit,
// a non-zero exit status, and no output beyond what was complete before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/sitepool/pool_lines.h"
#include "tests/support/test_support.h"

namespace sitepool {

namespace {

using tests::sitepool_group;

const std::string sitepool = SITEPOOL_PATH;

// A valid input with one line for each hour of the default set, so that a row of the table fails
// through its changed key and not through its data.
std::string one_station() {
  std::string text = tests::header_line(false);
  for (const int hour : {0, 12, 24}) text += tests::data_line("    42", 1.0f, 2.0f, hour, 10, 0.5f, tests::frequencies(0.01f));
  return text;
}

// The file name is padded to 160 columns: 10 characters of joined.txt and 150 blanks.
const std::string opened_line = "   Opened infile: joined.txt" + std::string(150, ' ') + "\n";
// The 3 counts data lines; the header line is left out.
const std::string both_progress_lines =
    opened_line + "    Read infile: # of lines, # of stations:            3           1\n";

// Listed in the order in which the program writes them, as the `written` lists below show: a
// failure at one output leaves the earlier ones in place and the later ones absent.
const std::vector<std::string> outputs = {"summary.txt", "q.txt", "p_values.txt", "p_freq.txt", "pool.grads"};

// The refusals that every program shares are tested across the programs;
// these are sitepool's own.
TEST(SitepoolFailure, StopsWithADiagnosticNamingTheProblem) {
  struct row {
    const char* name;
    std::string standard_input;
    std::string joined;  // content of joined.txt; not written when empty
    std::string err;
    // Stays empty for runs refused before infile has been read from, such as those with a bad key.
    std::string out = "";
    // Names from `outputs` that must exist after the run; the others must not.
    std::vector<std::string> written = {};
  };
  // The first line stands where a header would. 100*0.01 is the Fortran list-directed form for a
  // hundred values of 0.01. The row that uses this text sets hour1 to 24, so the hour set is 24
  // alone and one line makes a station: 10001 lines are one station over the limit.
  std::string too_many_stations = "first line\n";
  for (int s = 1; s <= 10001; ++s) too_many_stations += std::to_string(s) + " 1 2 24 5 0.5 0.5 100*0.01\n";

  // Rows run roughly in the order of the program's progress, which shows in the expected standard
  // output: nothing for bad keys, the opened line for a failure while reading, both lines for a
  // failure while writing. Hour set 6 to 30 by 12 is 6, 18, 30, so 30 is the hour named. Opening
  // /dev/full succeeds and writing to it fails with a full device, which reaches the "cannot
  // write" message rather than "cannot create".
  const row rows[] = {
      {"key not set", sitepool_group({{"nbins_p", ""}}), one_station(),
       "sitepool: the param group does not set the key 'nbins_p'\n"},
      {"hour_step not set", sitepool_group({{"hour_step", ""}}), one_station(),
       "sitepool: the param group does not set the key 'hour_step'\n"},
      {"outfile_grads not set though grads_out is true", sitepool_group({{"outfile_grads", ""}}), one_station(),
       "sitepool: the param group does not set the key 'outfile_grads'\n"},
      {"hour_step 0", sitepool_group({{"hour_step", "0"}}), one_station(), "sitepool: hour_step must not be 0\n"},
      {"hour set past 24", sitepool_group({{"hour1", "6"}, {"hour2", "30"}}), one_station(),
       "sitepool: hour 30 of the hour set (hour1 = 6, hour2 = 30, hour_step = 12) lies outside 0 to 24\n"},
      {"hour set below 0", sitepool_group({{"hour1", "-12"}}), one_station(),
       "sitepool: hour -12 of the hour set (hour1 = -12, hour2 = 24, hour_step = 12) lies outside 0 to 24\n"},
      {"nbins_p 0", sitepool_group({{"nbins_p", "0"}}), one_station(), "sitepool: nbins_p = 0 lies outside 1 to 100\n"},
      {"nbins_p 101", sitepool_group({{"nbins_p", "101"}}), one_station(),
       "sitepool: nbins_p = 101 lies outside 1 to 100\n"},
      {"infile empty", sitepool_group({{"infile", "'empty.txt'"}}), "", "sitepool: infile 'empty.txt' is empty\n"},
      {"more than 10000 stations", sitepool_group({{"hour1", "24"}}), too_many_stations,
       "sitepool: infile 'joined.txt' holds more than 10000 stations, the limit\n", opened_line},
      {"text_output cannot be created", sitepool_group({{"text_output", "'none/summary.txt'"}}), one_station(),
       "sitepool: cannot create 'none/summary.txt': No such file or directory\n", both_progress_lines},
      {"outfile_p_freq cannot be created", sitepool_group({{"outfile_p_freq", "'none/p_freq.txt'"}}), one_station(),
       "sitepool: cannot create 'none/p_freq.txt': No such file or directory\n", both_progress_lines,
       {"summary.txt", "q.txt", "p_values.txt"}},
      {"outfile_q cannot be written", sitepool_group({{"outfile_q", "'/dev/full'"}}), one_station(),
       "sitepool: cannot write '/dev/full': No space left on device\n", both_progress_lines, {"summary.txt"}},
      {"outfile_grads cannot be created", sitepool_group({{"outfile_grads", "'none/pool.grads'"}}), one_station(),
       "sitepool: cannot create 'none/pool.grads': No such file or directory\n", both_progress_lines,
       {"summary.txt", "q.txt", "p_values.txt", "p_freq.txt"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tests::scratch_dir dir;
    if (!r.joined.empty()) dir.write("joined.txt", r.joined);
    // Written for all rows, though just the "infile empty" row names it.
    dir.write("empty.txt", "");
    const tests::program_result run = tests::run_program(sitepool, r.standard_input, dir.path());
    EXPECT_NE(run.exit_status, 0);
    EXPECT_EQ(run.err, r.err);
    EXPECT_EQ(run.out, r.out);
    // Checks both ways: a listed output that is absent fails, and so does an unlisted one that is
    // present.
    for (const std::string& output : outputs) {
      const bool written = std::find(r.written.begin(), r.written.end(), output) != r.written.end();
      EXPECT_EQ(dir.exists(output), written) << output;
    }
  }
}

TEST(SitepoolFailure, OutfileGradsIsNotNeededWithoutGradsOutput) {
  tests::scratch_dir dir;
  dir.write("joined.txt", one_station());
  // The same unset key stops the run in the table above, where grads_out is true.
  const tests::program_result run =
      tests::run_program(sitepool, sitepool_group({{"grads_out", "F"}, {"outfile_grads", ""}}), dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, both_progress_lines);
  // p_freq.txt is the last output before the GrADS file, so its presence shows that the run got
  // through the text outputs.
  EXPECT_TRUE(dir.exists("p_freq.txt"));
}

}  // namespace

}  // namespace sitepool
