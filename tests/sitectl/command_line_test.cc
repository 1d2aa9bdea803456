// What users of command-line tools expect of every program: --help and
// --version on standard output with status 0, any other argument refused
// with a one-line usage on standard error; and sitectl, which names the
// program whose param group it reads, with the descriptors it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tests {

namespace {

// One row of expectations per program. The name has to open the program's output and error lines,
// and usage is compared word for word in the refusal test, so a change to a program's usage text
// has to be made here too.
struct program_row {
  const char* name;
  const char* path;
  const char* usage;
  std::vector<const char*> keys;  // every key of its param group
};

// Drives the three argument tests that loop over the programs. For sitectl the keys are the names
// of the programs whose group it accepts, since it has no group of its own. A key added to a
// program is checked in its --help only once it is listed here.
const program_row programs[] = {
    {"sitebins", SITEBINS_PATH, "sitebins [--help | --version] < param-file",
     {"infile", "outfile", "quantile_file", "msd_bootstrap_file", "hour1", "hour2", "hour_step", "year1", "month1",
      "year2", "month2", "grads_out", "outfile_grads", "l_code_in_char", "l_round_hour", "miss"}},
    {"sitepool", SITEPOOL_PATH, "sitepool [--help | --version] < param-file",
     {"infile", "outfile_p_values", "outfile_p_freq", "outfile_q", "outfile_grads", "text_output", "nbins_p",
      "grads_out", "hour1", "hour2", "hour_step", "l_code_in_char", "miss"}},
    {"sitechart", SITECHART_PATH, "sitechart [--help | --version] < param-file",
     {"sim_file", "quantile_file", "rank_histogram_file", "grads_data_time_series", "grads_data_rank_histogram",
      "year1", "month1", "year2", "month2", "txt_data_time_series", "txt_data_rank_histogram", "txt_data_quantiles",
      "include_rank_histograms", "l_code_in_char", "l_round_6h", "out_dir", "miss"}},
    {"sitectl", SITECTL_PATH, "sitectl sitebins|sitepool|sitechart < param-file",
     {"sitebins", "sitepool", "sitechart"}},
};

TEST(CommandLine, help_describes_the_program_its_keys_and_files) {
  for (const program_row& p : programs) {
    SCOPED_TRACE(p.name);
    scratch_dir dir;
    // Standard input is empty here, so the help text has to come without a param group to read.
    const program_result r = run_program(p.path, "", dir.path(), {.arguments = {"--help"}});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
    // test: the text opens with, say, "sitebins - ".
    EXPECT_EQ(r.out.rfind(std::string(p.name) + " - ", 0), 0u) << r.out;
    for (const char* part : {"Usage:", "Example", "Exit status:"}) {
      EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
    for (const char* key : p.keys) EXPECT_NE(r.out.find(key), std::string::npos) << key;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "--help wrote a file";
  }
}

TEST(CommandLine, version_names_the_program_and_its_release) {
  for (const program_row& p : programs) {
    SCOPED_TRACE(p.name);
    scratch_dir dir;
    const program_result r = run_program(p.path, "", dir.path(), {.arguments = {"--version"}});
    EXPECT_EQ(r.exit_status, 0);
    // The whole output is compared, so one line with name, blank and version is allowed and
    // nothing before or after it.
    EXPECT_EQ(r.out, std::string(p.name) + " " + PROJECT_VERSION_TEXT + "\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(CommandLine, any_other_argument_is_refused_before_anything_is_read) {
  // The arguments of one call and the single one among them that the message has to quote.
  struct argument_row {
    std::vector<std::string> arguments;
    std::string refused;
  };
  // --help and --version count only when they stand alone: with a second argument the first is
  // accepted and the second is named as the unexpected one, even if it would be valid by itself.
  // An empty argument is still an argument and is quoted as ''.
  const argument_row rows[] = {
      {{"-h"}, "-h"},
      {{"--verbose"}, "--verbose"},
      {{"station.param"}, "station.param"},
      {{"--help", "extra"}, "extra"},
      {{"--version", "--help"}, "--help"},
      {{""}, ""},
  };
  // A run that went on would read the group and stop on its missing keys, with status 1.
  for (const program_row& p : programs) {
    for (const argument_row& row : rows) {
      // front() needs at least one argument in each row.
      SCOPED_TRACE(std::string(p.name) + " " + row.arguments.front());
      scratch_dir dir;
      const program_result r = run_program(p.path, "&param /\n", dir.path(), {.arguments = row.arguments});
      EXPECT_EQ(r.exit_status, 2);
      EXPECT_EQ(r.out, "");
      // For sitebins called with --help extra the line reads "sitebins: unexpected argument
      // 'extra'; usage: sitebins [--help | --version] < param-file".
      EXPECT_EQ(r.err, std::string(p.name) + ": unexpected argument '" + row.refused + "'; usage: " + p.usage + "\n");
    }
  }
}

TEST(CommandLine, sitectl_needs_the_name_of_the_program) {
  scratch_dir dir;
  // No argument is passed at all. Status 2 marks this as an error of the command line; a group
  // that lacks its keys would end with status 1.
  const program_result r = run_program(SITECTL_PATH, "&param /\n", dir.path());
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "sitectl: name the program whose run the param group is for; usage: sitectl "
            "sitebins|sitepool|sitechart < param-file\n");
}

// The whole descriptor of a sitebins run that counts down through its hours,
// with its own missing-value code and its GrADS file in a directory.
TEST(Sitectl, sitebins_descriptor_follows_the_hour_set_and_miss) {
  scratch_dir dir;
  std::filesystem::create_directory(dir.path() / "out");
  // Only sitectl runs, so the descriptor has to follow from the group alone, with no data file to
  // look at. The hours go 18, 12, 6, 0 in steps of -6; with the pooled block that makes the 5
  // members of EDEF.
  const program_result r = run_program(SITECTL_PATH,
                                       "&param infile = 's', outfile = 'o', quantile_file = 'q',\n"
                                       "  msd_bootstrap_file = 'b', hour1 = 18, hour2 = 0, hour_step = -6,\n"
                                       "  year1 = 2001, month1 = 1, year2 = 2001, month2 = 12,\n"
                                       "  grads_out = .true., outfile_grads = 'out/rh.grd',\n"
                                       "  l_code_in_char = .false., l_round_hour = .false., miss = -999.5 /\n",
                                       dir.path(), {.arguments = {"sitebins"}});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  // Standard output lists the descriptor's path, which is the data file's path with .ctl appended.
  EXPECT_EQ(r.out, "out/rh.grd.ctl\n");
  // The ^ in DSET stands for the descriptor's own directory, so out/ is dropped from the name. The
  // 105 floats of a block are the five single values, longitude to p_value, plus the 100 levels of
  // freq.
  EXPECT_EQ(dir.read("out/rh.grd.ctl"),
            "* GrADS descriptor of the GrADS data file of a sitebins run (key outfile_grads).\n"
            "* The file holds one block of 105 32-bit floats per hour of the hour set, in\n"
            "* the order of the set, and the block of the pooled histogram (hour 24) last.\n"
            "* Each block is one ensemble member, named by its hour: \"set ens 24\" picks the\n"
            "* pooled histogram. Rank bin j (1 to 100) is level z = j of freq.\n"
            "DSET ^rh.grd\n"
            "TITLE sitebins rank histograms, hours 18 12 06 00 and pooled (24)\n"
            "UNDEF -999.5\n"
            "OPTIONS little_endian\n"
            "XDEF 1 LINEAR 0 1\n"
            "YDEF 1 LINEAR 0 1\n"
            "ZDEF 100 LINEAR 1 1\n"
            "TDEF 1 LINEAR 00Z01JAN2001 1dy\n"
            "EDEF 5 NAMES 18 12 06 00 24\n"
            "VARS 6\n"
            "longitude 0 99 station longitude\n"
            "latitude 0 99 station latitude\n"
            "count 0 99 number of values counted\n"
            "msd 0 99 MSD of the rank histogram\n"
            "p_value 0 99 bootstrap p-value of the MSD\n"
            "freq 100 99 relative frequency of rank bin z\n"
            "ENDVARS\n");
}

// A sitechart window without a year: the time series file holds the quantiles
// alone, and its descriptor has no ts.
TEST(Sitectl, sitechart_descriptor_without_a_year_describes_the_quantiles_alone) {
  scratch_dir dir;
  // year2 = year1 - 1 is the one gap that still counts as a window of no years; a year2 of 1999 is
  // refused in the test below. The group has no miss, so UNDEF shows the default.
  const program_result r = run_program(
      SITECTL_PATH,
      "&param sim_file = 's', quantile_file = 'q', grads_data_time_series = 'ts.grd',\n"
      "  year1 = 2001, month1 = 1, year2 = 2000, month2 = 12, txt_data_time_series = 't',\n"
      "  txt_data_quantiles = 'u', out_dir = 'c/', include_rank_histograms = .false. /\n",
      dir.path(), {.arguments = {"sitechart"}});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "ts.grd.ctl\n");
  const std::string text = dir.read("ts.grd.ctl");
  // Leaves out the comment lines at the top. Without any DSET, find gives npos and substr throws
  // std::out_of_range, which fails the test.
  const std::string tail = text.substr(text.find("DSET"));
  EXPECT_EQ(tail,
            "DSET ^ts.grd\n"
            "TITLE values 2001 to 2000 and quantiles\n"
            "UNDEF -9990000\n"
            "OPTIONS little_endian\n"
            "XDEF 1 LINEAR 0 1\n"
            "YDEF 1 LINEAR 0 1\n"
            "ZDEF 7 LINEAR 1 1\n"
            "TDEF 365 LINEAR 00Z01JAN2001 1dy\n"
            "EDEF 4 NAMES 00 06 12 18\n"
            "VARS 1\n"
            "quant 7 99 quantiles 1 10 25 50 75 90 99 of the day and slot\n"
            "ENDVARS\n");
}

TEST(Sitectl, runs_without_grads_data_files_are_refused) {
  // A null message means that the expected text is taken from the program's own run on the same
  // group.
  struct refusal_row {
    const char* name;
    const char* program;
    const char* param;
    const char* message;
  };
  // In the sitepool row, hour1 = 12 already lies past hour2 = 6 with a step of +6, so the set has
  // no hour. A sitebins run with such a set would still write its pooled block, which is why only
  // sitepool is refused for it.
  const refusal_row rows[] = {
      {"sitebins without grads_out", "sitebins",
       "&param infile = 's', outfile = 'o', quantile_file = 'q', msd_bootstrap_file = 'b', hour1 = 0, hour2 = 18,\n"
       "  hour_step = 6, year1 = 2001, month1 = 1, year2 = 2001, month2 = 12, grads_out = .false.,\n"
       "  l_code_in_char = .false., l_round_hour = .false. /\n",
       "sitectl: grads_out is false: the sitebins run writes no GrADS data file\n"},
      {"sitepool with an empty hour set", "sitepool",
       "&param infile = 'j', text_output = 's', outfile_q = 'q', outfile_p_values = 'v', outfile_p_freq = 'f',\n"
       "  grads_out = .true., outfile_grads = 'p.grd', nbins_p = 10, hour1 = 12, hour2 = 6, hour_step = 6,\n"
       "  l_code_in_char = .false. /\n",
       "sitectl: the hour set of the sitepool run is empty: its GrADS data file holds no value\n"},
      {"sitechart whose window ends two years early", "sitechart",
       "&param sim_file = 's', quantile_file = 'q', grads_data_time_series = 'ts.grd', year1 = 2001, month1 = 1,\n"
       "  year2 = 1999, month2 = 12, txt_data_time_series = 't', txt_data_quantiles = 'u', out_dir = 'c/',\n"
       "  include_rank_histograms = .false. /\n",
       "sitectl: year2 = 1999 lies before year1 - 1 = 2000: the sitechart run stops before its GrADS data files\n"},
      {"a key that the program's own reader requires", "sitepool",
       "&param infile = 'j' /\n", nullptr},
  };
  for (const refusal_row& row : rows) {
    SCOPED_TRACE(row.name);
    scratch_dir dir;
    const program_result r = run_program(SITECTL_PATH, row.param, dir.path(), {.arguments = {row.program}});
    // Status 1, not 2: the argument is valid and the group is at fault.
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    if (row.message != nullptr) {
      EXPECT_EQ(r.err, row.message);
    } else {
      // The same message as the program itself gives.
      const program_result own = run_program(SITEPOOL_PATH, row.param, dir.path());
      // Swaps the program's name for sitectl's: from "sitepool: text" the part from the first
      // colon on is kept and put behind "sitectl". This branch runs sitepool, so a row with a null
      // message has to name that program.
      EXPECT_EQ(r.err, "sitectl" + own.err.substr(own.err.find(':')));
    }
    // For the row with a null message this also covers sitepool's own run, which used the same
    // directory.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a descriptor was written";
  }
}

}  // namespace

}  // namespace tests
