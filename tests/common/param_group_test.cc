/*
 * Checks the reading and writing of a "&param key = value ... /" group, much like a Fortran
 * namelist, through a table of keys. Each param_key ties a name to a variable and may hold a
 * preset, a meaning and a condition. read_param_group stores the presets, then the values from the
 * group, and marks the keys it assigned; the require functions look at those marks afterwards, so
 * they come after a read. write_param_group goes the other way and follows a layout. Bad input
 * gives a run_error with a pinned text, a faulty layout a std::logic_error.
 */
#include "common/param_group.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/domain.h"
#include "common/run_error.h"
#include "tests/support/test_support.h"

namespace common {

namespace {

// A key table shaped like a program's: texts, integers, a logical and a real,
// some with presets and some without.
struct sample_params {
  param_text quantile_file;
  param_text infile;
  param_text outfile;
  // The starting values of hour_step, l_round_hour and miss differ from their presets below, so a
  // test can tell a stored preset from untouched storage.
  std::int32_t hour1 = -1;
  std::int32_t hour2 = -1;
  std::int32_t hour_step = -1;
  bool l_round_hour = true;
  float miss = 1.0f;
  fixed_text<3> station_code;

  // The entries refer to the fields of this same object, so reading through the table changes them
  // directly. The first five have no preset.
  std::array<param_key, 9> keys{{
      {"quantile_file", ref(quantile_file)},
      {"infile", ref(infile)},
      {"outfile", ref(outfile), std::string_view("rank_histograms.txt")},
      {"hour1", ref(hour1)},
      {"hour2", ref(hour2)},
      {"hour_step", ref(hour_step), std::int32_t{6}},
      {"l_round_hour", ref(l_round_hour), false},
      {"miss", ref(miss), -9990000.0f},
      {"station_code", ref(station_code), std::string_view("XYZ")},
  }};

  sample_params() = default;
  // A copied table would still refer to the fields of the object it was copied from, so copying is
  // ruled out.
  sample_params(const sample_params&) = delete;
  sample_params& operator=(const sample_params&) = delete;

  // Finds an entry by its exact name. A name misspelled in a test throws and does not pass for an
  // unassigned key.
  const param_key& key(std::string_view name) const {
    for (const param_key& k : keys) {
      if (k.name == name) return k;
    }
    throw std::logic_error("no such key in the test table");
  }
};

// Reads the group; the diagnostic when it fails, "" when it succeeds.
std::string read_group(sample_params& params, const std::string& input) {
  std::istringstream stream(input);
  try {
    read_param_group(stream, params.keys);
  } catch (const run_error& e) {
    return e.what();
  }
  return "";
}

TEST(ReadParamGroup, ReadsEveryKindOfValue) {
  sample_params p;
  // An assertion, since the checks below make sense only after a successful read.
  ASSERT_EQ(read_group(p,
                       "&param\n"
                       "  quantile_file = 'q_station.txt', infile = 'series.txt'\n"
                       "  hour1 = 0, hour2 = 18, hour_step = 6   ! four hours of the day\n"
                       "  l_round_hour = .true.\n"
                       "  miss = -9990000.\n"
                       "/\n"),
            "");
  EXPECT_EQ(p.quantile_file.trimmed(), "q_station.txt");
  EXPECT_EQ(p.infile.trimmed(), "series.txt");
  EXPECT_EQ(p.hour1, 0);
  EXPECT_EQ(p.hour2, 18);
  EXPECT_EQ(p.hour_step, 6);
  EXPECT_TRUE(p.l_round_hour);
  EXPECT_EQ(p.miss, -9990000.0f);
  EXPECT_TRUE(p.key("hour1").assigned);
  // The preset has filled outfile, yet the key does not count as assigned: the mark is set only by
  // a value in the group.
  EXPECT_FALSE(p.key("outfile").assigned);
}

TEST(ReadParamGroup, SeparatorsLayoutAndCaseDoNotMatter) {
  // All inputs mean the same three values. A "!" starts a comment that runs to the end of its
  // line, a group whose name only begins with "param" is passed over, and a line end may stand
  // between a key, its "=" and its value. When a key is set more than once the last value counts,
  // and 1*0 is the value 0 repeated once.
  const char* inputs[] = {
      "&param hour1=0,hour2=18,hour_step=6 /",
      "&param\nhour1=0\nhour2=18\nhour_step=6\n/\n",
      "&param\r\n  hour1 = 0\r\n  hour2 = 18\r\n  hour_step = 6\r\n/\r\n",
      "&param\thour1\t=\t0 ,\thour2 =18, ,hour_step= 6/",
      "&param hour1 = 0 hour2 = 18 hour_step = 6 /",
      "&param hour1 =\n 0, hour2\n = 18, hour_step = 6 /",
      "&PARAM HOUR1 = 0, Hour2 = 18, hOUR_sTEP = 6 /",
      "&Param hour1 = 0, hour2 = 18, hour_step = 6 /",
      "some text before the group\n& not a group\n&param, hour1 = 0, hour2 = 18, hour_step = 6 /",
      "! &param hour1 = 5 / a commented-out group\n&param hour1 = 0, hour2 = 18, hour_step = 6 /",
      "&other hour1 = 7 /\n&parameters hour1 = 8 /\n&param hour1 = 0, hour2 = 18, hour_step = 6 /",
      "&param\n! hour1 = 5\nhour1 = 0 ! hour1 = 6\nhour2 = 18, ! , hour2 = 12\nhour_step = 6 /",
      "&param hour1 = 5, hour1 = 0, hour2 = 18, hour_step = 6, hour1 = 0 /",
      "&param hour1 = 1*0, hour2 = +18, hour_step = 6 /",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(std::string("input \"") + input + "\"");
    // A fresh object for each input: hour1 and hour2 start at -1, so a value that was skipped
    // would show.
    sample_params p;
    ASSERT_EQ(read_group(p, input), "");
    EXPECT_EQ(p.hour1, 0);
    EXPECT_EQ(p.hour2, 18);
    EXPECT_EQ(p.hour_step, 6);
  }
}

TEST(ReadParamGroup, LogicalValues) {
  struct row {
    const char* value;
    bool expected;
  };
  // Upper and lower case are the same, and one letter is enough, with or without the points.
  const row rows[] = {{"t", true},       {"T", true},       {".true.", true},    {".True.", true},
                      {".TRUE.", true},  {"f", false},      {"F", false},        {".false.", false},
                      {".FALSE.", false}, {".f.", false}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::string("value ") + r.value);
    sample_params p;
    p.l_round_hour = !r.expected;
    ASSERT_EQ(read_group(p, std::string("&param l_round_hour = ") + r.value + " /"), "");
    EXPECT_EQ(p.l_round_hour, r.expected);
  }
}

TEST(ReadParamGroup, TextValues) {
  struct row {
    std::string value;     // as written in the group
    std::string expected;  // the file name as used, without trailing blanks
  };
  // Either quote mark may enclose a text. The enclosing mark is doubled to stand for itself, while
  // the other one is taken as it is. Inside quotes, blanks, commas and "!" lose their special
  // meaning.
  const row rows[] = {
      {"'series.txt'", "series.txt"},
      {"\"series.txt\"", "series.txt"},
      {"'dir/with blanks, commas and ! marks.txt'", "dir/with blanks, commas and ! marks.txt"},
      {"'it''s.txt'", "it's.txt"},
      {"\"say \"\"hi\"\"\"", "say \"hi\""},
      {"'mixed \"marks\"'", "mixed \"marks\""},
      {"'  leading blanks'", "  leading blanks"},
      {"''", ""},
      {"series.txt", "series.txt"},  // bare, up to the next separator
  };
  for (const row& r : rows) {
    SCOPED_TRACE("value " + r.value);
    sample_params p;
    // infile has no preset, so this text stays until the value is stored; a shorter value that
    // left part of it behind would fail the check of the padded field.
    assign_text(p.infile, "old contents");
    ASSERT_EQ(read_group(p, "&param infile = " + r.value + " /"), "");
    EXPECT_EQ(p.infile.trimmed(), r.expected);
    // The field is 160 characters wide, and everything after the value has to be blank.
    EXPECT_EQ(p.infile.padded(), r.expected + std::string(160 - r.expected.size(), ' '));
  }
}

TEST(ReadParamGroup, StationCodeIsPaddedToThreeAndNeverCut) {
  sample_params p;
  ASSERT_EQ(read_group(p, "&param station_code = 'AB' /"), "");
  EXPECT_EQ(p.station_code.padded(), "AB ");
  // A text that is too long is refused as a whole; cutting it would turn 'ABCD' into the different
  // code 'ABC'.
  EXPECT_EQ(read_group(p, "&param station_code = 'ABCD' /"),
            "key 'station_code' in the param group: the text of 4 characters is longer than the limit of 3");
}

TEST(ReadParamGroup, PresetsAreStoredBeforeTheGroupIsRead) {
  sample_params p;
  // The storage is filled with other values first, so the expected ones can come only from the
  // presets.
  assign_text(p.outfile, "left over");
  p.hour_step = 99;
  p.miss = 0.0f;
  ASSERT_EQ(read_group(p, "&param hour_step = -6 /"), "");
  EXPECT_EQ(p.outfile.trimmed(), "rank_histograms.txt");
  EXPECT_EQ(p.station_code.padded(), "XYZ");
  EXPECT_EQ(p.miss, -9990000.0f);
  EXPECT_FALSE(p.l_round_hour);
  // The value of the group wins over both the preset 6 and the 99 stored before.
  EXPECT_EQ(p.hour_step, -6);
  // Keys without preset and not set keep what their storage held.
  EXPECT_EQ(p.hour1, -1);
  EXPECT_EQ(p.infile.trimmed(), "");
}

TEST(ReadParamGroup, EmptyValueLeavesTheKeyUnchanged) {
  // A key with nothing between its "=" and the next separator, next key or slash has an empty
  // value. "1*" without a value behind it counts as empty too. None of these is an error, and the
  // keys around them are still read.
  const char* inputs[] = {
      "&param hour_step = , hour1 = 3 /",
      "&param hour_step =, hour1 = 3 /",
      "&param hour1 = 3, hour_step = /",
      "&param hour1 = 3 hour_step =/",
      "&param hour1 = 3 hour_step = 1*, /",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(std::string("input \"") + input + "\"");
    sample_params p;
    ASSERT_EQ(read_group(p, input), "");
    EXPECT_EQ(p.hour1, 3);
    EXPECT_EQ(p.hour_step, 6);  // its preset
    // An empty value is no assignment, although the key holds a usable preset.
    EXPECT_FALSE(p.key("hour_step").assigned);
  }
}

TEST(ReadParamGroup, TextsFillTheirFieldUpToTheLimit) {
  sample_params p;
  // 160 characters fit; blanks past the field are no part of the name.
  std::istringstream stream("&param infile = '" + std::string(160, 'x') + "', outfile = 'out.txt" +
                            std::string(200, ' ') + "' /\n");
  read_param_group(stream, p.keys);
  EXPECT_EQ(p.infile.trimmed(), std::string(160, 'x'));
  EXPECT_EQ(p.outfile.trimmed(), "out.txt");
}

TEST(ReadParamGroup, NothingAfterTheSlashIsRead) {
  sample_params p;
  std::istringstream stream("&param hour1 = 5 / hour1 = 7\nmore input\n");
  read_param_group(stream, p.keys);
  EXPECT_EQ(p.hour1, 5);
  const std::string rest{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  // Reading stops in front of the slash and leaves it in the stream, so whoever reads on from the
  // same stream meets the slash first.
  EXPECT_EQ(rest, "/ hour1 = 7\nmore input\n");
}

TEST(ReadParamGroup, FailuresNameTheProblem) {
  struct row {
    // A std::string, not a C string, because some rows hold a NUL byte, at which a C string would
    // end.
    std::string input;
    std::string message;
  };
  // The group name needs a separator behind it: "&param/" and a bare "&param" are no group, while
  // "&param" with a line end is one that is never closed. A slash inside a comment or a quoted
  // text does not close the group. Unknown keys are reported in lower case, so Hour3 appears as
  // 'hour3'. Integers are strict: 6.5, 6e0 and a quoted 6 are refused, and so is 2147483648, one
  // more than the largest 32-bit value.
  const row rows[] = {
      {"", "no &param group on standard input"},
      {"hour1 = 0 /", "no &param group on standard input"},
      {"&other hour1 = 0 /\n", "no &param group on standard input"},
      {"&parameters hour1 = 0 /\n", "no &param group on standard input"},
      {"! &param hour1 = 0 /\n", "no &param group on standard input"},
      {"&param/", "no &param group on standard input"},
      {"&param", "no &param group on standard input"},
      {"&param\n", "the param group has no closing slash"},
      {"&param hour1 = 0\n", "the param group has no closing slash"},
      {"&param hour1 = 0 ! /\n", "the param group has no closing slash"},
      {"&param hour1 =", "the param group ends after 'hour1 ='"},
      {"&param hour1 = \n ! comment\n", "the param group ends after 'hour1 ='"},
      {"&param infile = 'series.txt /\n", "the param group ends inside a quoted text"},
      {std::string("&param infile = 'series.txt") + '\0' + "x' /\n",
       "key 'infile' in the param group: a file name cannot hold a NUL byte"},
      {std::string("&param infile = series.txt") + '\0' + " /\n",
       "key 'infile' in the param group: a file name cannot hold a NUL byte"},
      {"&param infile = '" + std::string(161, 'x') + "' /\n",
       "key 'infile' in the param group: the text of 161 characters is longer than the limit of 160"},
      {"&param outfile = '" + std::string(100, 'd') + "/" + std::string(99, 'f') + "' /\n",
       "key 'outfile' in the param group: the text of 200 characters is longer than the limit of 160"},
      {"&param hour1", "key 'hour1' in the param group has no '='"},
      {"&param hour1 5 /", "key 'hour1' in the param group has no '='"},
      {"&param nokey = 1 /", "unknown key 'nokey' in the param group"},
      {"&param Hour3 = 1 /", "unknown key 'hour3' in the param group"},
      {"&param hour1 = 6.5 /", "key 'hour1' in the param group: '6.5' is not an integer"},
      {"&param hour1 = 6e0 /", "key 'hour1' in the param group: '6e0' is not an integer"},
      {"&param hour1 = '6' /", "key 'hour1' in the param group: '6' is not an integer"},
      {"&param hour1 = 2147483648 /", "key 'hour1' in the param group: '2147483648' is not an integer"},
      {"&param miss = abc /", "key 'miss' in the param group: 'abc' is not a real number"},
      {"&param miss = 1e40 /", "key 'miss' in the param group: '1e40' is not a real number"},
      {"&param l_round_hour = yes /", "key 'l_round_hour' in the param group: 'yes' is not a logical value"},
      {"&param l_round_hour = 1 /", "key 'l_round_hour' in the param group: '1' is not a logical value"},
      {"&param hour1 = 0 = 1 /", "unexpected character '=' in the param group"},
      {"&param hour1 = 0 ; hour2 = 1 /", "unexpected character ';' in the param group"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("input \"" + r.input + "\"");
    sample_params p;
    EXPECT_EQ(read_group(p, r.input), r.message);
  }
}

TEST(ReadParamGroup, AnInputThatCannotBeReadHasNoGroup) {
  // A directory opens as a stream but gives no characters.
  const tests::scratch_dir dir;
  std::ifstream input(dir.path());
  sample_params p;
  try {
    read_param_group(input, p.keys);
    // Reached only when the read returned normally, which would otherwise pass unnoticed.
    ADD_FAILURE() << "no run_error";
  } catch (const run_error& e) {
    EXPECT_STREQ(e.what(), "no &param group on standard input");
  }
}

TEST(RequireDefined, KeysWithoutPresetMustBeSetByTheGroup) {
  sample_params p;
  // The group sets two of the keys without preset and leaves hour2 and quantile_file undefined, so
  // each way of being defined or not is covered.
  ASSERT_EQ(read_group(p, "&param hour1 = 0, infile = 'series.txt' /"), "");
  EXPECT_TRUE(is_defined(p.key("hour1")));     // set by the group
  EXPECT_TRUE(is_defined(p.key("hour_step")));  // preset
  EXPECT_FALSE(is_defined(p.key("hour2")));
  EXPECT_FALSE(is_defined(p.key("quantile_file")));

  EXPECT_NO_THROW(require_defined(p.keys, "hour1"));
  EXPECT_NO_THROW(require_defined(p.keys, "infile"));
  // miss is not in the group; its preset alone satisfies the check.
  EXPECT_NO_THROW(require_defined(p.keys, "miss"));

  struct row {
    const char* name;
    const char* message;
  };
  // A name missing from the table gets its own message, so a typing error in the program does not
  // read like a mistake in the input.
  const row rows[] = {
      {"hour2", "the param group does not set the key 'hour2'"},
      {"quantile_file", "the param group does not set the key 'quantile_file'"},
      {"no_such_key", "no key 'no_such_key' is declared"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    try {
      require_defined(p.keys, r.name);
      ADD_FAILURE() << "no run_error";
    } catch (const run_error& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
}

TEST(RequireDefined, AnEmptyValueDoesNotDefineAKey) {
  sample_params p;
  // The key has no preset to fall back on, so the empty value leaves it undefined. With hour_step
  // the same input would leave the preset 6 in force.
  ASSERT_EQ(read_group(p, "&param hour2 = , /"), "");
  EXPECT_FALSE(is_defined(p.key("hour2")));
  EXPECT_THROW(require_defined(p.keys, "hour2"), run_error);
}

// A table with a key needed only when a logical key is true, as GrADS output
// needs its file name only when it is asked for.
struct conditional_params {
  param_text infile;
  bool grads_out = false;
  param_text outfile_grads;
  float miss = 0.0f;
  // An empty {} means no preset. The fourth entry is the meaning shown to the user, the fifth the
  // name of the logical key that decides whether this one is needed.
  std::array<param_key, 4> keys{{
      {"infile", ref(infile), {}, "time series file"},
      {"grads_out", ref(grads_out), {}, "also write the GrADS data file"},
      {"outfile_grads", ref(outfile_grads), {}, "GrADS data file", "grads_out"},
      {"miss", ref(miss), -9990000.0f, "missing-value code"},
  }};
};

TEST(RequireNeededKeys, AConditionalKeyIsNeededOnlyWhenItsLogicalKeyIsTrue) {
  struct row {
    const char* group;
    const char* message;  // "" when every needed key is set
  };
  // Keys are checked in the order of the table: the fourth row lacks both infile and grads_out,
  // and infile is reported. grads_out has no condition of its own, so leaving it out is an error
  // and does not count as false.
  const row rows[] = {
      {"&param infile = 'a', grads_out = F /", ""},
      {"&param infile = 'a', grads_out = T, outfile_grads = 'b' /", ""},
      {"&param infile = 'a', grads_out = T /", "the param group does not set the key 'outfile_grads'"},
      {"&param outfile_grads = 'b' /", "the param group does not set the key 'infile'"},
      {"&param infile = 'a' /", "the param group does not set the key 'grads_out'"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.group);
    conditional_params p;
    std::istringstream stream(r.group);
    // Kept outside the try block, so a failure to read cannot be taken for a missing key.
    read_param_group(stream, p.keys);
    std::string message;
    try {
      require_needed_keys(p.keys);
    } catch (const run_error& e) {
      message = e.what();
    }
    EXPECT_EQ(message, r.message);
  }
}

TEST(DescribeKeys, ALinePerKeyWithKindPresetMeaningAndCondition) {
  conditional_params p;
  // Each column is as wide as its longest entry plus two blanks: outfile_grads has 13 characters,
  // so the kinds begin 15 characters after the start of the names. A key without preset shows
  // "none".
  EXPECT_EQ(describe_keys(p.keys),
            "  infile         text     none        time series file\n"
            "  grads_out      logical  none        also write the GrADS data file\n"
            "  outfile_grads  text     none        GrADS data file (if grads_out)\n"
            "  miss           real     -9990000.0  missing-value code\n");
}

TEST(WriteParamGroup, TheLayoutsLinesInOrderAndAKeyOffByItsConditionLeftOut) {
  // Each entry is one line of output: the keys that share it and, if given, a comment put behind
  // them.
  const std::vector<param_line> layout{{{"infile"}}, {{"grads_out", "outfile_grads"}, "a comment"}, {{"miss"}}};
  conditional_params p;
  assign_text(p.infile, "it's a file");
  p.miss = -1.0e30f;
  // outfile_grads drops out because grads_out is false, while the rest of its line and the comment
  // stay. The quote mark in the text is doubled, and the real is written without exponent: these
  // are the digits of the float nearest to -1.0e30.
  EXPECT_EQ(write_param_group(p.keys, layout),
            "&param\n"
            "  infile = 'it''s a file'\n"
            "  grads_out = .false.   ! a comment\n"
            "  miss = -1000000015047466219876688855040\n"
            "/\n");
  // With the condition true the same layout now writes the second key on the shared line.
  p.grads_out = true;
  assign_text(p.outfile_grads, "g.grd");
  EXPECT_EQ(write_param_group(p.keys, layout),
            "&param\n"
            "  infile = 'it''s a file'\n"
            "  grads_out = .true., outfile_grads = 'g.grd'   ! a comment\n"
            "  miss = -1000000015047466219876688855040\n"
            "/\n");
}

TEST(WriteParamGroup, WhatIsWrittenReadsBackToTheSameValues) {
  sample_params written;
  // Holds both kinds of quote mark, so whichever one encloses the text, the round trip tests the
  // doubling.
  assign_text(written.quantile_file, "q 'quoted' \"too\"");
  assign_text(written.infile, "/data/series.txt");
  assign_text(written.outfile, "out.txt");
  written.hour1 = 18;
  written.hour2 = 0;
  written.hour_step = -6;
  written.l_round_hour = false;
  assign_text(written.station_code, "AB");
  // All nine keys are named, so no value can reach the second object merely as a preset.
  const std::vector<param_line> layout{
      {{"infile", "quantile_file", "outfile"}}, {{"hour1", "hour2", "hour_step"}}, {{"l_round_hour", "miss"}},
      {{"station_code"}}};
  // Covers the missing-value code, a value with no exact binary form, the largest magnitude a
  // float has and its smallest positive one. All have to return without rounding.
  for (const float miss : {-9990000.0f, 0.1f, -3.4028235e38f, 1.0e-45f, 123.456f}) {
    SCOPED_TRACE(miss);
    written.miss = miss;
    // A new object each time, so nothing from the previous round can pass for a value that was
    // read.
    sample_params read;
    ASSERT_EQ(read_group(read, write_param_group(written.keys, layout)), "");
    EXPECT_EQ(read.quantile_file.padded(), written.quantile_file.padded());
    EXPECT_EQ(read.infile.padded(), written.infile.padded());
    EXPECT_EQ(read.outfile.padded(), written.outfile.padded());
    EXPECT_EQ(read.hour1, 18);
    EXPECT_EQ(read.hour2, 0);
    EXPECT_EQ(read.hour_step, -6);
    EXPECT_FALSE(read.l_round_hour);
    EXPECT_EQ(read.miss, miss);
    EXPECT_EQ(read.station_code.padded(), "AB ");
  }
}

TEST(WriteParamGroup, ALayoutThatLeavesOutANeededKeyOrNamesAnUnknownOneIsAFault) {
  conditional_params p;
  // infile has no preset and no condition, so a layout without it would write a group that lacks a
  // required key.
  EXPECT_THROW(write_param_group(p.keys, std::vector<param_line>{{{"grads_out"}}}), std::logic_error);
  // "outfile" exists in the other table but not in this one, which makes it an unknown key here.
  EXPECT_THROW(write_param_group(p.keys, std::vector<param_line>{{{"infile", "grads_out", "outfile"}}}),
               std::logic_error);
  // outfile_grads is needed only when grads_out is true, miss has a preset.
  EXPECT_NO_THROW(write_param_group(p.keys, std::vector<param_line>{{{"infile", "grads_out"}}}));
  p.grads_out = true;
  // The layout accepted just above is now a fault, because the true condition makes outfile_grads
  // a needed key. The check therefore depends on current values, not on the layout alone.
  EXPECT_THROW(write_param_group(p.keys, std::vector<param_line>{{{"infile", "grads_out"}}}), std::logic_error);
}

TEST(RequireDefined, ASecondReadForgetsTheFirst) {
  sample_params p;
  ASSERT_EQ(read_group(p, "&param hour2 = 12 /"), "");
  // The same object is read again without hour2. The mark from the first read has to go, or the
  // old 12 would pass for a value set by this group.
  ASSERT_EQ(read_group(p, "&param hour1 = 0 /"), "");
  EXPECT_FALSE(is_defined(p.key("hour2")));
}

}  // namespace

}  // namespace common
