// What sitenet refuses before any work, with the message that names the
// problem, and the arguments it answers.
#include <gtest/gtest.h>

#include "tests/sitenet/test_network.h"

namespace tests {

namespace {

const std::string good_table =
    "code\tseries\tquantiles\n"
    "10637\ts.txt\tq.txt\n";
// A complete param group: the window and the hour keys are set, and the hours 0, 6, 12, 18 go on
// to 24 on their grid. A case that pairs it with a bad table can therefore fail for the table
// alone.
const std::string good_template =
    "&param\n hour1 = 0, hour2 = 18, hour_step = 6\n year1 = 2000, month1 = 1, year2 = 2001, month2 = 12\n"
    " l_round_hour = F\n/\n";

std::string many_stations(int n, bool characters) {
  std::string table = "code\tseries\tquantiles\tbootstrap\n";
  for (int i = 0; i < n; ++i) {
    // Adding i to 100000 gives distinct six-digit codes without leading zeros, within the 9 digits
    // an integer code may have. For n = 10001 they run from 100000 to 110000, so the count is the
    // only thing left to refuse.
    std::string code = std::to_string(100000 + i);
    if (characters) code = {static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26 % 26),
                            static_cast<char>('A' + i / 676 % 26)};
    // The fields name files that no case creates: the refusal has to come from the table itself,
    // before a station's input is opened.
    table += code + "\ts\tq\tb\n";
  }
  return table;
}

// One refused run. The table and the template are written to fixed file names, the options are
// appended to a complete command line, and the message is compared as a whole, so an extra warning
// would fail the case too.
struct refusal {
  const char* what;
  std::string table;
  std::string station_template;
  std::vector<std::string> options;
  std::string message;  // standard error
};

// A case passes only if the run exits with 1, prints exactly the expected message and leaves no
// out/stations. Most cases spoil one input and keep the others good, so that the message can be
// traced to that input.
TEST(SitenetRefusals, NothingIsWrittenAndTheMessageNamesTheProblem) {
  const std::vector<refusal> cases{
      {"a code of four letters", good_table + "ABCD\ts\tq\n", good_template, {},
       "sitenet: stations.tsv, line 3: the code 'ABCD' is neither digits (an integer code, at most 9 digits) nor "
       "three characters (a character code, without blanks, slashes, commas or quotes)\n"},
      {"a code with a slash", good_table + "A/B\ts\tq\n", good_template, {},
       "sitenet: stations.tsv, line 3: the code 'A/B' is neither digits (an integer code, at most 9 digits) nor "
       "three characters (a character code, without blanks, slashes, commas or quotes)\n"},
      {"a code of ten digits", "# comment\n" + good_table + "1234567890\ts\tq\n", good_template, {},
       "sitenet: stations.tsv, line 4: the code '1234567890' is neither digits (an integer code, at most 9 "
       "digits) nor three characters (a character code, without blanks, slashes, commas or quotes)\n"},
      {"a code given twice", good_table + "\n10637\ts2\tq2\n", good_template, {},
       "sitenet: stations.tsv, line 4: the code 10637 is given twice (also on line 2)\n"},
      {"one integer station under two codes", good_table + "# the same number\n010637\ts2\tq2\n", good_template, {},
       "sitenet: stations.tsv, line 4: the code 010637 is the station 10637 of line 2 (integer codes are one station "
       "when their numbers are equal)\n"},
      {"a long code, quoted short", good_table + std::string(200, 'Z') + "\ts\tq\n", good_template, {},
       "sitenet: stations.tsv, line 3: the code '" + std::string(80, 'Z') +
           "...' is neither digits (an integer code, at most 9 digits) nor three characters (a character code, "
           "without blanks, slashes, commas or quotes)\n"},
      {"a long column name with a control byte, quoted short",
       "code\tseries\tquantiles\t\x1b" + std::string(100, 'c') + "\n", good_template, {},
       "sitenet: stations.tsv, line 1: unknown column '?" + std::string(79, 'c') +
           "...' in the header; the columns are code, series, quantiles and optionally bootstrap, name, lon, lat, "
           "reference, window and group\n"},
      {"a table in UTF-16", std::string("\xff\xfe", 2) + "c\0o\0d\0e\0", good_template, {},
       "sitenet: 'stations.tsv' is UTF-16 text, not UTF-8: save it as UTF-8 (or ASCII)\n"},
      {"a line without its quantiles", good_table + "10638\ts.txt\n", good_template, {},
       "sitenet: stations.tsv, line 3: 2 fields where the header names 3 (fields are separated by tabs)\n"},
      {"an unknown column", "code\tseries\tquantile\n", good_template, {},
       "sitenet: stations.tsv, line 1: unknown column 'quantile' in the header; the columns are code, series, "
       "quantiles and optionally bootstrap, name, lon, lat, reference, window and group\n"},
      {"no series column", "code\tquantiles\n", good_template, {},
       "sitenet: stations.tsv, line 1: the header names no column 'series'\n"},
      {"no station", "# nothing yet\ncode\tseries\tquantiles\n", good_template, {},
       "sitenet: stations.tsv: the table names no station\n"},
      {"10001 integer stations", many_stations(10001, false), good_template, {},
       "sitenet: stations.tsv: 10001 stations with integer codes, but sitepool pools at most 10000 stations of "
       "one code kind; split the table into networks of at most 10000 stations of each kind\n"},
      {"a template that names the series", good_table, "&param\n infile = 'x.txt'\n/\n", {},
       "sitenet: the template template.param: sets infile, which sitenet sets for each station from the station "
       "table; remove it\n"},
      {"a template that sets the code kind", good_table, "&param l_code_in_char = T /\n", {},
       "sitenet: the template template.param: sets l_code_in_char, which sitenet sets for each station from the "
       "station table; remove it\n"},
      {"a key sitebins does not know", good_table, "&param\n nbins_p = 10\n/\n", {},
       "sitenet: the template template.param: unknown key 'nbins_p' in the param group\n"},
      {"a template without the date window", good_table, "&param hour1 = 0, hour2 = 18, hour_step = 6 /\n", {},
       "sitenet: the template template.param: the param group does not set the key 'year1'\n"},
      {"an hour set that misses 24", good_table,
       "&param hour1 = 0, hour2 = 20, hour_step = 5, year1 = 2000, month1 = 1, year2 = 2000, month2 = 1, "
       "l_round_hour = F /\n",
       {},
       "sitenet: the template template.param: the hour set hour1 = 0, hour2 = 20, hour_step = 5 does not reach "
       "the pooled hour 24 on its grid, so sitepool cannot read the stations' pooled lines with their hours; choose "
       "hours whose grid meets 24 (for instance hour1 = 0, hour_step = 6)\n"},
      {"an empty hour set", good_table,
       "&param hour1 = 12, hour2 = 0, hour_step = 6, year1 = 2000, month1 = 1, year2 = 2000, month2 = 1, "
       "l_round_hour = F /\n",
       {},
       "sitenet: the template template.param: the hour set hour1 = 12, hour2 = 0, hour_step = 6 is empty\n"},
      {"charts of a station not in the table", good_table, good_template, {"--charts", "10637,99999"},
       "sitenet: --charts names the station 99999, which the table does not have\n"},
      {"an unclosed quote in the sbatch options", good_table, good_template,
       {"--engine", "slurm", "--sbatch-args", "--partition='long"},
       "sitenet: --sbatch-args: the quote ' is not closed\n"},
  };
  for (const refusal& c : cases) {
    // The label is attached to each failure reported in this pass of the loop, since the
    // expectations below are the same lines for all cases.
    SCOPED_TRACE(c.what);
    // A new folder for each case, so that an out/ left by one case cannot decide the result of the
    // next.
    scratch_dir dir;
    // The program runs with this folder as its working directory and gets the bare file names,
    // which is why the messages say stations.tsv and template.param without a path.
    dir.write("stations.tsv", c.table);
    dir.write("template.param", c.station_template);
    std::vector<std::string> arguments{"run",           "--stations", "stations.tsv", "--template",
                                       "template.param", "--out", "out"};
    // The case's options follow a command line that is already complete, so a case without options
    // still runs with all that is required.
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const program_result result = run_sitenet(arguments, dir.path());
    // Bad input files and bad option values found after parsing end with 1; the parser's own
    // errors end with 2, as the last test of this file shows.
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, c.message);
    // The check is for the stations folder, where station work would go, and not for out/ itself.
    EXPECT_FALSE(dir.exists("out/stations"));
  }
}

// Sitenet is copied alone into a scratch folder, so that neither place where it looks for sitebins
// has the program. The table and the template are good, which leaves the missing program as the
// reason to refuse.
TEST(SitenetRefusals, AMissingProgramIsNamedWithWhereItWasLookedFor) {
  scratch_dir dir;
  dir.write("stations.tsv", good_table);
  dir.write("template.param", good_template);
  // copy_file does not create the parent folder, so bin/ has to exist before the copy.
  std::filesystem::create_directories(dir.path() / "bin");
  std::filesystem::copy_file(SITENET_PATH, dir.path() / "bin/sitenet");
  // The copy is started by its full path, because the places searched, and those named in the
  // message, follow from where the running program lies.
  const program_result result =
      run_program((dir.path() / "bin/sitenet").string(), "", dir.path(),
                  {.arguments = {"run", "--stations", "stations.tsv", "--template", "template.param", "--out", "out"}});
  EXPECT_EQ(result.exit_status, 1);
  // For a scratch folder /t the message must name /t/bin/sitebins, beside the program, and
  // /t/sitebins/sitebins, one folder up and then in a folder named after the program.
  const std::string bin = (dir.path() / "bin").string();
  EXPECT_EQ(result.err, "sitenet: the program sitebins is missing: it is neither beside sitenet (" + bin +
                            "/sitebins) nor in the build tree (" + dir.path().string() +
                            "/sitebins/sitebins); install sitebins into the same folder as sitenet, or build it\n");
}

TEST(SitenetRefusals, WrongArgumentsAndFoldersOfNoRun) {
  scratch_dir dir;
  // Only the start of standard error is compared here, unlike in the refusal cases above; a case
  // gives as much of the text as it wants to fix.
  struct wrong {
    std::vector<std::string> arguments;
    int exit_status;
    std::string err_start;
  };
  // The files t, t.tsv and p do not exist, yet the messages are about the arguments: these are
  // checked before a file is opened. Status 2 stands for a wrong command line; the status command
  // on a folder without a plan is well formed and ends with 1.
  const std::vector<wrong> cases{
      {{}, 2, "sitenet: A subcommand is required"},
      {{"run", "--stations", "t.tsv"}, 2, "sitenet: --template is required"},
      {{"run", "--stations", "t", "--template", "p", "--out", "o", "--engine", "pbs"},
       2,
       "sitenet: --engine: pbs not in"},
      {{"run", "--stations", "t", "--template", "p", "--out", "o", "--null", "ar2"}, 2, "sitenet: --null: ar2 not in"},
      // siteboot's and sitepool's own limits: tests/robustness/refusal_test.cc
      {{"task", "--out", "o"}, 2, "sitenet task: give --index N (a task of the job array) or --pool\n"},
      {{"task", "--out", "o", "--index", "1", "--pool"}, 2, "sitenet: --index excludes --pool"},
      {{"status", "--out", "nowhere"}, 1,
       "sitenet: cannot read 'nowhere/plan': is this the --out folder of a sitenet run?\n"},
  };
  // All cases share one scratch folder, which works because none of them may create anything; the
  // check for o at the end of each pass would catch one that did.
  for (const wrong& c : cases) {
    SCOPED_TRACE(c.err_start);
    const program_result result = run_sitenet(c.arguments, dir.path());
    EXPECT_EQ(result.exit_status, c.exit_status);
    // substr cuts to the length of the expected start and, if standard error is shorter, returns
    // all of it, so a short message fails the comparison instead of throwing. The full text is
    // printed on failure.
    EXPECT_EQ(result.err.substr(0, c.err_start.size()), c.err_start) << result.err;
    EXPECT_FALSE(dir.exists("o"));
  }
}

}  // namespace

}  // namespace tests
