// End-to-end runs of the real siteboot, and of sitebins on what it writes,
// on small files in a scratch directory.
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "siteboot/driver.h"
#include "siteboot/normal_ranks.h"
#include "siteboot/station_facts.h"
#include "tests/siteboot/simulated_network.h"
#include "tests/support/test_support.h"

namespace siteboot {
namespace {

const std::string siteboot_program = SITEBOOT_PATH;
const std::string sitebins_program = SITEBINS_PATH;

// Quantile records for every month and day at the hours given: the 99
// standard normal percentiles as floats, so that the normal score of a bin,
// written as a value, falls into that bin.
// With `format` " %.1f", the percentiles rounded to tenths.
std::string normal_quantile_file(std::string_view station, const std::vector<int>& hours,
                                 const char* format = " %.9g") {
  std::string percentiles;
  for (const double p : normal_percentiles) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<double>(static_cast<float>(p)));
    percentiles += text;
  }
  std::string file;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= 31; ++day) {
      for (const int hour : hours) {
        file += std::string(station) + " 8.6 50.05 " + std::to_string(month) + " " + std::to_string(day) + " " +
                std::to_string(hour) + percentiles + "\n";
      }
    }
  }
  return file;
}

// The values of a simulated station as a time series file: each value the
// normal score of its bin, at hours 0, 6, 12, 18 of consecutive days of a
// 365-day year (29 February passed over) from 1991 on.
std::string series_file(const station_series& series) {
  constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::string file;
  std::size_t t = 0;
  while (t < series.bin.size()) {
    const int year = series.year[t];
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= month_days[month - 1]; ++day) {
        for (int hour = 0; hour < 24; hour += 6, ++t) {
          char line[80];
          std::snprintf(line, sizeof line, "%d %d %d %d %.6f\n", year, month, day, hour,
                        normal_scores[series.bin[t] - 1]);
          file += line;
        }
      }
    }
  }
  return file;
}

// The sitebins group for 20 years from 1991, with `changes` as tests::with_keys takes them.
std::string param_group(const tests::param_keys& changes = {}) {
  const tests::param_keys keys = tests::with_keys(tests::sitebins_keys(), {{"year1", "1991"}, {"year2", "2010"}});
  return tests::param_group(tests::with_keys(keys, changes));
}

// A scratch directory holding a station of `years` years of AR(1) values
// with yearly offsets, its quantile file and its param group.
struct station_files {
  tests::scratch_dir dir;
  station_series series;
  std::string param;

  station_files(int years, std::uint64_t seed, std::string_view code = "10637", bool code_in_char = false)
      : series(simulate_station({years, 0.9, 0.3}, seed)),
        param(param_group({{"l_code_in_char", code_in_char ? "T" : "F"}})) {
    dir.write("q.txt", normal_quantile_file(code, {0, 6, 12, 18}));
    dir.write("series.txt", series_file(series));
  }

  tests::program_result siteboot(const std::vector<std::string>& arguments) const {
    return tests::run_program(siteboot_program, param, dir.path(), {.arguments = arguments});
  }
};

// p-value of each hour (24: pooled) in a rank histogram file.
std::map<int, std::string> p_value_fields(const std::string& text) {
  std::map<int, std::string> result;
  std::size_t start = text.find('\n') + 1;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::vector<std::string> words;
    std::size_t i = start;
    while (i < end) {
      while (i < end && text[i] == ' ') ++i;
      const std::size_t word = i;
      while (i < end && text[i] != ' ') ++i;
      if (i > word) words.emplace_back(text.substr(word, i - word));
    }
    result[std::stoi(words[3])] = words[6];
    start = end + 1;
  }
  return result;
}

std::string p_text(float p) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(p));
  return text;
}

// The bootstrap file of a small station, byte for byte: the random streams,
// the normal deviates, the estimators and the MSDs are the same on every
// machine. The report names the values per hour and the model.
TEST(SitebootRun, WritesTheSameFileOnEveryMachine) {
  station_files files(3, 5);
  const tests::program_result run = files.siteboot({"--samples", "4", "--seed", "7", "--threads", "2"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "values per hour: 0: 1095, 6: 1095, 12: 1095, 18: 1095; all hours: 4380\n"
            "null model: ar1-year (AR(1) within years plus an offset per year), 3 years\n"
            "  phi = 0.9016, sigma^2 = 0.9372, tau^2 = 0.1330, rho = 0.0000 (fewer than 30 years to estimate it)\n"
            "wrote 4 samples (seed 7) to 'boot.txt'\n");
  EXPECT_EQ(files.dir.read("boot.txt"),
            "10637 8.6 50.05 1 0.13367118 0.0928046 0.12349621 0.106482394 0.045443177\n"
            "10637 8.6 50.05 2 0.14017642 0.15368731 0.1566898 0.10915119 0.071704105\n"
            "10637 8.6 50.05 3 0.113654844 0.12516421 0.113154456 0.12666543 0.059423275\n"
            "10637 8.6 50.05 4 0.11532289 0.10664918 0.12516424 0.12950107 0.056566805\n");
}

// The share of tied values: every value at 00 UTC set to the median, a
// quantile of its cell, so that a quarter of the values are tied; none tied
// where the values are the bins' normal scores.
TEST(SitebootRun, ItsFactsGiveTheShareOfTiedValues) {
  station_files files(3, 5);
  ASSERT_EQ(files.siteboot({"--samples", "2"}).exit_status, 0);
  std::optional<station_facts> facts = read_station_facts(files.dir.path() / "boot.txt.facts");
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->tied_share, 0.0);

  std::string series;
  std::istringstream in(files.dir.read("series.txt"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string year, month, day, hour;
    fields >> year >> month >> day >> hour;
    series += hour == "0" ? year + " " + month + " " + day + " 0 0\n" : line + "\n";
  }
  files.dir.write("series.txt", series);
  ASSERT_EQ(files.siteboot({"--samples", "2"}).exit_status, 0);
  EXPECT_NE(files.dir.read("boot.txt.facts").find("\ntied_share\t\t0.25\n"), std::string::npos)
      << files.dir.read("boot.txt.facts");
  facts = read_station_facts(files.dir.path() / "boot.txt.facts");
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->tied_share, 0.25);
}

// Values given to tenths of their spread against quantiles 0.025 apart in
// the middle: the rounding-aware null, which the report and the facts name
// with the grid. Quantiles rounded to the same tenths, the same every day of
// the year, draw the mark that no null is calibrated there.
TEST(SitebootRun, RoundedValuesGetTheRoundingAwareNull) {
  struct row {
    const char* name;
    const char* quantile_format;
    bool marked;
  };
  const row rows[] = {{"smooth quantiles", " %.9g", false}, {"quantiles in tenths", " %.1f", true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    station_files files(3, 5);
    std::string series;
    std::istringstream in(files.dir.read("series.txt"));
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string year, month, day, hour;
      double value = 0.0;
      fields >> year >> month >> day >> hour >> value;
      char text[32];
      std::snprintf(text, sizeof text, " %.1f\n", value);
      series += year + " " + month + " " + day + " " + hour + text;
    }
    files.dir.write("series.txt", series);
    files.dir.write("q.txt", normal_quantile_file("10637", {0, 6, 12, 18}, r.quantile_format));
    const tests::program_result run = files.siteboot({"--samples", "4", "--seed", "7"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string mark = r.marked ? "quantiles on the data's grid: not calibrated (runs of equal quantiles that "
                                        "stay put through the year; the p-values cannot be trusted)\n"
                                      : "";
    EXPECT_NE(run.out.find("rounding-aware null: the values take 43 distinct values, step 0.1; each simulated value "
                           "goes through its cell's quantiles onto those values and is binned as sitebins bins\n" +
                           mark + "wrote 4 samples"),
              std::string::npos)
        << run.out;
    const std::string facts = files.dir.read("boot.txt.facts");
    EXPECT_NE(facts.find("\nvalue_grid_values\t\t43\nrounding_null\t\t1\n"), std::string::npos) << facts;
    EXPECT_EQ(facts.find("\ncalibration\t\tquantiles on the data's grid: not calibrated\n") != std::string::npos,
              r.marked)
        << facts;
    const std::optional<station_facts> read = read_station_facts(files.dir.path() / "boot.txt.facts");
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->rounding_null);
    EXPECT_EQ(read->grid_values, 43);
    EXPECT_NEAR(read->grid_step, 0.1, 1e-6);
    EXPECT_EQ(read->runs_not_calibrated, r.marked);
  }
}

// The facts file beside the bootstrap file says, as data, what the report
// says: the null used after any fallback, the values, the null's parameters,
// and the yearly mean scores; an older facts file goes with the old samples.
TEST(SitebootRun, WritesItsFactsBesideTheBootstrapFile) {
  struct row {
    int years;
    const char* null;
    const char* used;
    const char* fallback;  // why, in the facts and the report; "" where it did not fall back
  };
  const std::vector<row> rows{
      {3, "ar1-year", "ar1-year", ""},
      {2, "ar1-year", "ar1", "2 years: too few for yearly offsets, ar1-year needs at least 3"},
      {1, "ar1-year", "ar1", "1 year: too few for yearly offsets, ar1-year needs at least 3"},
      {3, "independent", "independent", ""}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.years) + " years, " + r.null);
    station_files files(r.years, 5);
    files.dir.write("boot.txt.facts", "fact\tkey\tvalue\nyears\t\t99\n");
    const tests::program_result run = files.siteboot({"--samples", "2", "--null", r.null});
    ASSERT_EQ(run.exit_status, 0);
    const std::string text = files.dir.read("boot.txt.facts");
    EXPECT_TRUE(text.starts_with("fact\tkey\tvalue\nnull\t\t" + std::string(r.used) + "\nvalues\t0\t")) << text;
    const std::optional<station_facts> facts = read_station_facts(files.dir.path() / "boot.txt.facts");
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(null_name(facts->null), r.used);
    EXPECT_EQ(facts->null_fallback, r.fallback);
    if (*r.fallback != '\0') {
      EXPECT_NE(text.find("\nnull_fallback\t\t" + std::string(r.fallback) + "\n"), std::string::npos) << text;
      EXPECT_NE(run.out.find("null model: ar1, fallen back from ar1-year: " + std::string(r.fallback) + "\n"),
                std::string::npos)
          << run.out;
    } else {
      EXPECT_EQ(text.find("null_fallback"), std::string::npos) << text;
    }
    EXPECT_EQ(facts->years, r.years);
    ASSERT_EQ(facts->values_per_hour.size(), 4u);
    std::int64_t sum = 0;
    for (const auto& [hour, n] : facts->values_per_hour) sum += n;
    EXPECT_EQ(facts->values_per_hour[3].first, 18);
    EXPECT_EQ(facts->values, sum);
    EXPECT_EQ(facts->values, static_cast<std::int64_t>(files.series.slot.size()));
    ASSERT_EQ(facts->yearly_mean_scores.size(), static_cast<std::size_t>(r.years));
    EXPECT_EQ(facts_text(*facts), text);  // every fact read back to the same digits
  }
  // The parameters as the report prints them.
  station_files files(3, 5);
  const tests::program_result run = files.siteboot({"--samples", "2"});
  const std::optional<station_facts> facts = read_station_facts(files.dir.path() / "boot.txt.facts");
  ASSERT_TRUE(facts.has_value());
  char line[200];
  std::snprintf(line, sizeof line, "  phi = %.4f, sigma^2 = %.4f, tau^2 = %.4f, rho = ", facts->phi, facts->sigma2,
                facts->tau2);
  EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
}

// --year-correlation sets the rho of the yearly offsets, and the report says
// it was given; left out, a station of fewer than 30 years takes 0. Outside
// 0 to 0.95 it is refused and no file is written.
TEST(SitebootRun, TakesTheYearCorrelationItIsGiven) {
  struct row {
    std::vector<std::string> arguments;
    const char* rho;  // as the report prints it; nullptr: refused
  };
  const std::vector<row> rows{{{}, "rho = 0.0000 (fewer than 30 years to estimate it)"},
                              {{"--year-correlation", "0.5"}, "rho = 0.5000 (given)"},
                              {{"--year-correlation", "0.95"}, "rho = 0.9500 (given)"},
                              {{"--year-correlation", "0"}, "rho = 0.0000 (given)"},
                              {{"--year-correlation", "0.96"}, nullptr},
                              {{"--year-correlation", "-0.1"}, nullptr}};
  std::map<std::string, std::string> tau2_lines;
  for (const row& r : rows) {
    std::vector<std::string> arguments{"--samples", "2"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    SCOPED_TRACE(r.arguments.empty() ? std::string("no rho") : r.arguments[1]);
    station_files files(5, 5);
    const tests::program_result run = files.siteboot(arguments);
    if (r.rho == nullptr) {
      EXPECT_EQ(run.exit_status, 2);
      EXPECT_NE(run.err.find("--year-correlation"), std::string::npos) << run.err;
      EXPECT_FALSE(files.dir.exists("boot.txt"));
      continue;
    }
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.out.find(r.rho), std::string::npos) << run.out;
    const std::size_t line = run.out.find("  phi = ");
    ASSERT_NE(line, std::string::npos);
    tau2_lines[r.rho] = run.out.substr(line, run.out.find(", rho", line) - line);
  }
  // The offsets' variance takes rho into account: with 0.5 the five yearly
  // means keep less of tau² in their spread than with 0.
  EXPECT_EQ(tau2_lines["rho = 0.0000 (given)"], tau2_lines["rho = 0.0000 (fewer than 30 years to estimate it)"]);
  EXPECT_NE(tau2_lines["rho = 0.5000 (given)"], tau2_lines["rho = 0.0000 (given)"]);
}

// --facts-only writes the station's facts, as the facts file of a full run
// holds them, to standard output, and no bootstrap file.
TEST(SitebootRun, WritesOnlyItsFactsWhenAskedTo) {
  station_files files(4, 8);
  const tests::program_result facts = files.siteboot({"--facts-only", "--year-correlation", "0.3"});
  ASSERT_EQ(facts.exit_status, 0) << facts.err;
  EXPECT_FALSE(files.dir.exists("boot.txt"));
  EXPECT_FALSE(files.dir.exists("boot.txt.facts"));
  ASSERT_EQ(files.siteboot({"--samples", "3", "--year-correlation", "0.3"}).exit_status, 0);
  EXPECT_EQ(facts.out, files.dir.read("boot.txt.facts"));
}

TEST(SitebootRun, AFactsFileNamesItsDamageAndNewFactsAreSkipped) {
  tests::scratch_dir dir;
  dir.write("new.facts", "fact\tkey\tvalue\nnull\t\tar1\ntied_share\t\t0.25\nyears\t\t4\n");
  const std::optional<station_facts> facts = read_station_facts(dir.path() / "new.facts");
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->years, 4);
  EXPECT_FALSE(read_station_facts(dir.path() / "none.facts").has_value());
  dir.write("bad.facts", "fact\tkey\tvalue\nyears\t\tmany\n");
  try {
    read_station_facts(dir.path() / "bad.facts");
    ADD_FAILURE() << "a damaged facts file was read";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), (dir.path() / "bad.facts").string() + ", line 2: 'many' is no number");
  }
}

// The file does not depend on the number of threads, for any null.
TEST(SitebootRun, ThreadsDoNotChangeTheFile) {
  station_files files(4, 6);
  for (const char* null : {"independent", "ar1", "ar1-year"}) {
    SCOPED_TRACE(null);
    ASSERT_EQ(files.siteboot({"--null", null, "--samples", "37", "--threads", "1"}).exit_status, 0);
    const std::string one = files.dir.read("boot.txt");
    ASSERT_EQ(files.siteboot({"--null", null, "--samples", "37", "--threads", "3"}).exit_status, 0);
    EXPECT_EQ(files.dir.read("boot.txt"), one);
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 37);
  }
  // The defaults: 1000 samples, seed 1, ar1-year.
  ASSERT_EQ(files.siteboot({}).exit_status, 0);
  const std::string defaults = files.dir.read("boot.txt");
  ASSERT_EQ(files.siteboot({"--samples", "1000", "--seed", "1", "--null", "ar1-year"}).exit_status, 0);
  EXPECT_EQ(files.dir.read("boot.txt"), defaults);
  EXPECT_EQ(std::count(defaults.begin(), defaults.end(), '\n'), 1000);
}

// Records in any order give the same model and the same file: the null is
// estimated and simulated in time order. Here the file holds all values of
// hour 0 first, then those of 6, 12 and 18.
TEST(SitebootRun, RecordOrderDoesNotChangeTheFile) {
  station_files files(4, 11);
  ASSERT_EQ(files.siteboot({"--samples", "20"}).exit_status, 0);
  const std::string in_time_order = files.dir.read("boot.txt");
  const std::string series = files.dir.read("series.txt");
  std::string by_hour;
  for (const char* hour : {" 0 ", " 6 ", " 12 ", " 18 "}) {
    for (std::size_t start = 0; start < series.size();) {
      const std::size_t end = series.find('\n', start) + 1;
      const std::string line = series.substr(start, end - start);
      // The hour is the fourth field: after "year month day".
      std::size_t field = 0;
      for (int i = 0; i < 3; ++i) field = line.find(' ', field) + 1;
      if (line.compare(field - 1, std::string(hour).size(), hour) == 0) by_hour += line;
      start = end;
    }
  }
  ASSERT_EQ(by_hour.size(), series.size());
  files.dir.write("series.txt", by_hour);
  const tests::program_result run = files.siteboot({"--samples", "20"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(files.dir.read("boot.txt"), in_time_order);
}

// siteboot then sitebins on the files: sitebins' p-values are those that the
// same phases give in the calibration tests, under each null.
TEST(SitebootRun, SitebinsReadsTheFileAndGivesTheSameP) {
  station_files files(5, 8);
  const std::map<std::string, null_kind> nulls{
      {"independent", null_kind::independent}, {"ar1", null_kind::ar1}, {"ar1-year", null_kind::ar1_year}};
  for (const auto& [name, kind] : nulls) {
    SCOPED_TRACE(name);
    const tests::program_result boot = files.siteboot({"--null", name, "--samples", "50", "--seed", "3"});
    ASSERT_EQ(boot.exit_status, 0) << boot.err;
    const tests::program_result bins = tests::run_program(sitebins_program, files.param, files.dir.path());
    ASSERT_EQ(bins.exit_status, 0) << bins.err;
    const std::map<int, std::string> p = p_value_fields(files.dir.read("out.txt"));
    const std::vector<float> expected = station_p_values(files.series, kind, 50, 3);
    const int hours[] = {0, 6, 12, 18, 24};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p.at(hours[i]), p_text(expected[i])) << "hour " << hours[i];
  }
}

// A three-character code comes back as sitebins read it from the quantile file.
TEST(SitebootRun, StationCodesAndPositionComeFromTheQuantileFile) {
  station_files files(3, 9, "A'B", true);
  files.dir.write("q.txt", normal_quantile_file("'A''B'", {0, 6, 12, 18}));
  ASSERT_EQ(files.siteboot({"--samples", "2"}).exit_status, 0);
  const std::string boot = files.dir.read("boot.txt");
  EXPECT_EQ(boot.substr(0, boot.find(" 1 ")), "'A''B' 8.6 50.05");
  const tests::program_result bins = tests::run_program(sitebins_program, files.param, files.dir.path());
  ASSERT_EQ(bins.exit_status, 0) << bins.err;
  EXPECT_EQ(files.dir.read("out.txt").substr(files.dir.read("out.txt").find('\n') + 1, 4), " A'B");
}

// Every refusal names the flag, key or file, and leaves no file under the
// bootstrap file's name (an older file stays as it was) and no temporary file.
TEST(SitebootRun, RefusalsLeaveNoFile) {
  const std::string usage =
      "usage: siteboot [--samples N] [--seed S] [--null ar1-year|ar1|independent] [--year-correlation R | "
      "--year-correlation-prior R1,A,RHO] [--reference Y1-Y2 [--reference-window DAYS]] [--threads T] [--facts-only] < param-file\n";
  struct row {
    const char* name;
    std::vector<std::string> arguments;
    tests::param_keys param_changes;
    int status;
    std::string err;
  };
  const std::vector<row> rows = {
      {"no samples", {"--samples", "0"}, {}, 2,
       "siteboot: --samples: Value 0 not in range 1 to 1000000; " + usage},
      {"too many samples", {"--samples", "1000001"}, {}, 2,
       "siteboot: --samples: Value 1000001 not in range 1 to 1000000; " + usage},
      {"unknown null", {"--null", "ar2"}, {}, 2, "siteboot: --null: ar2 not in {ar1-year,ar1,independent}; " + usage},
      {"unknown flag", {"--bootstrap"}, {}, 2, "siteboot: The following argument was not expected: --bootstrap; " + usage},
      {"no threads", {"--threads", "0"}, {}, 2, "siteboot: --threads: Value 0 not in range 1 to 1024; " + usage},
      {"a prior of rho outside its ranges", {"--year-correlation-prior", "0.2,-0.1,0.3"}, {}, 2,
       "siteboot: --year-correlation-prior: '0.2,-0.1,0.3' is not R1,A,RHO (R1 from -1 to 1, A from 0 to 1, RHO from "
       "0 to 0.95); " + usage},
      {"a prior of rho and a rho given", {"--year-correlation-prior", "0.2,0.1,0.3", "--year-correlation", "0.5"}, {},
       2, "siteboot: --year-correlation excludes --year-correlation-prior; " + usage},
      {"reference without a dash", {"--reference", "1981"}, {}, 2,
       "siteboot: --reference: the reference years '1981' are not two years Y1-Y2 with Y1 <= Y2 (as siteprep "
       "quantiles --reference takes them); " + usage},
      {"reference years reversed", {"--reference", "2000-1981"}, {}, 2,
       "siteboot: --reference: the reference years '2000-1981' are not two years Y1-Y2 with Y1 <= Y2 (as siteprep "
       "quantiles --reference takes them); " + usage},
      {"reference window too wide", {"--reference", "1981-2000", "--reference-window", "183"}, {}, 2,
       "siteboot: --reference-window: Value 183 not in range 0 to 182; " + usage},
      {"reference years without values", {"--reference", "1951-1960"}, {}, 1,
       "siteboot: no values of the reference years 1951-1960 in infile 'series.txt' at the hours of the set\n"},
      {"missing key", {}, {{"infile", ""}}, 1, "siteboot: the param group does not set the key 'infile'\n"},
      {"missing quantile file", {}, {{"quantile_file", "'none.txt'"}}, 1,
       "siteboot: cannot open quantile_file 'none.txt': No such file or directory\n"},
      {"missing quantiles", {}, {{"quantile_file", "'q_without_18.txt'"}}, 1,
       "siteboot: no quantiles for month 1, day 1, hour 18 in quantile_file 'q_without_18.txt', needed by the value on line 4 "
       "of infile 'series.txt'; sitebins stops there with \" Quantiles missing!?\"\n"},
      {"unwritable file", {}, {{"msd_bootstrap_file", "'no_dir/boot.txt'"}}, 1,
       "siteboot: cannot create 'no_dir/boot.txt': No such file or directory\n"},
      {"no readable record", {}, {{"infile", "'iso.txt'"}}, 1,
       "siteboot: not one record of infile 'iso.txt' could be read as year month day hour value (whole numbers for "
       "the date and hour, then the value, separated by blanks or commas): line 1 reads '1991-01-01T00:00,0.5'\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    station_files files(3, 10);
    files.param = param_group(r.param_changes);
    files.dir.write("q_without_18.txt", normal_quantile_file("10637", {0, 6, 12}));
    files.dir.write("iso.txt", "1991-01-01T00:00,0.5\n1991-01-01T06:00,0.7\n");
    files.dir.write("boot.txt", "older file\n");
    const tests::program_result run = files.siteboot(r.arguments);
    EXPECT_EQ(run.exit_status, r.status);
    EXPECT_EQ(run.err, r.err);
    EXPECT_TRUE(files.dir.read("boot.txt") == "older file\n");
    for (const auto& entry : std::filesystem::directory_iterator(files.dir.path())) {
      EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
    }
  }
}

// The bootstrap file written into what its path names: a full device fails
// the run, and a FIFO is refused; both stay what they were.
TEST(SitebootRun, AFullDeviceFailsTheRunAndAFifoIsRefused) {
  struct row {
    const char* name;
    bool needs_root;
    std::string err;
  };
  const row rows[] = {
      {"a node of the full device", true, "siteboot: cannot write 'boot.txt': No space left on device\n"},
      {"a FIFO", false,
       "siteboot: cannot write 'boot.txt': it is a FIFO (named pipe), which a write can wait on forever; name a "
       "regular file\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.needs_root && ::geteuid() != 0) continue;  // making a device node needs root
    station_files files(3, 10);
    const std::string node = files.dir.file("boot.txt");
    const mode_t kind = r.needs_root ? S_IFCHR : S_IFIFO;
    ASSERT_EQ(::mknod(node.c_str(), kind | 0666, r.needs_root ? makedev(1, 7) : 0), 0);
    const tests::program_result run = files.siteboot({"--samples", "10"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, r.err);
    EXPECT_EQ(run.out.find("wrote"), std::string::npos) << run.out;
    struct stat info {};
    ASSERT_EQ(::lstat(node.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IFMT, kind);
  }
}

// siteboot reads the series as sitebins does and warns as it does: here of a
// date window that holds none of the values; the run goes on.
TEST(SitebootRun, WarnsLikeSitebinsOfASeriesWithoutSelectedValues) {
  station_files files(3, 10);
  files.param = param_group({{"year1", "2041"}, {"year2", "2050"}});
  const tests::program_result run = files.siteboot({"--samples", "10"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err,
            "siteboot: warning: no value of infile 'series.txt' was selected: 4380 records read, 4380 outside the "
            "date window (2041/1 to 2050/12), 0 outside the hour set, 0 missing values\n");
}

TEST(SitebootRun, AnswersHelpAndVersion) {
  tests::scratch_dir dir;
  const tests::program_result version =
      tests::run_program(siteboot_program, "", dir.path(), {.arguments = {"--version"}});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "siteboot 1.0.0\n");
  const tests::program_result help = tests::run_program(siteboot_program, "", dir.path(), {.arguments = {"--help"}});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("--null"), std::string::npos);
  EXPECT_NE(help.out.find("msd_bootstrap_file"), std::string::npos);
}

// With reference years the run reads their values from infile as sitebins
// selects them, says so in its report, and writes the same file on any
// number of threads; a file unlike the one whose quantiles are taken as
// known. Reference years without values are refused by name.
TEST(SitebootRun, ReferenceYearsAreReadFromInfileAndSimulatedInEverySample) {
  station_files files(6, 13);
  const std::string group = param_group({{"year1", "1994"},
                                         {"year2", "1996"},
                                         {"infile", "'" + files.dir.file("series.txt") + "'"},
                                         {"quantile_file", "'" + files.dir.file("q.txt") + "'"},
                                         {"msd_bootstrap_file", "'" + files.dir.file("boot.txt") + "'"}});
  const auto run = [&](std::optional<reference_period> reference, int threads) {
    std::istringstream parameters(group);
    std::ostringstream report;
    run_settings settings;
    settings.samples = 40;
    settings.seed = 3;
    settings.reference = reference;
    settings.threads = threads;
    run_siteboot(parameters, settings, report);
    return std::pair{report.str(), files.dir.read("boot.txt")};
  };
  const auto [known_report, known] = run(std::nullopt, 1);
  const auto [report, one_thread] = run(reference_period{1991, 1993, 15}, 1);
  EXPECT_NE(report.find("quantiles re-estimated in every sample from the reference years 1991-1993 "
                        "(4380 values, window +-15 days)\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(run(reference_period{1991, 1993, 15}, 2).second, one_thread);
  EXPECT_EQ(std::count(one_thread.begin(), one_thread.end(), '\n'), 40);
  EXPECT_NE(one_thread, known);
  EXPECT_NE(report.find("null model: ar1-year (AR(1) within years plus an offset per year), 6 years with the "
                        "reference years (the yearly means of each period about its own mean)\n"),
            std::string::npos)
      << report;
  try {
    run(reference_period{1971, 1980, 15}, 1);
    ADD_FAILURE() << "reference years without values were taken";
  } catch (const common::run_error& e) {
    EXPECT_EQ(std::string(e.what()), "no values of the reference years 1971-1980 in infile '" +
                                         files.dir.file("series.txt") + "' at the hours of the set");
  }
}

// One checked year: alone it is too few for yearly offsets, and the report
// and the facts say why ar1 is used; with its reference years the offsets
// are estimated from both periods and ar1-year holds.
TEST(SitebootRun, OneCheckedYearKeepsYearlyOffsetsWithItsReferenceYears) {
  station_files files(4, 17);
  const std::string group = param_group({{"year1", "1994"},
                                         {"year2", "1994"},
                                         {"infile", "'" + files.dir.file("series.txt") + "'"},
                                         {"quantile_file", "'" + files.dir.file("q.txt") + "'"},
                                         {"msd_bootstrap_file", "'" + files.dir.file("boot.txt") + "'"}});
  struct row {
    std::optional<reference_period> reference;
    const char* model_line;
    const char* null;
    const char* fallback;
  };
  const row rows[] = {
      {std::nullopt, "null model: ar1, fallen back from ar1-year: 1 year: too few for yearly offsets, ar1-year needs "
                     "at least 3\n",
       "ar1", "1 year: too few for yearly offsets, ar1-year needs at least 3"},
      {reference_period{1991, 1993, 15},
       "null model: ar1-year (AR(1) within years plus an offset per year), 4 years with the reference years (the "
       "yearly means of each period about its own mean)\n",
       "ar1-year", ""},
      {reference_period{1993, 1993, 15},
       "null model: ar1, fallen back from ar1-year: 2 years with the reference years: too few for yearly offsets, "
       "ar1-year needs at least 3\n",
       "ar1", "2 years with the reference years: too few for yearly offsets, ar1-year needs at least 3"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.reference ? reference_years_text(*r.reference) : std::string("no reference years"));
    std::istringstream parameters(group);
    std::ostringstream report;
    run_settings settings;
    settings.samples = 4;
    settings.reference = r.reference;
    settings.threads = 1;
    run_siteboot(parameters, settings, report);
    EXPECT_NE(report.str().find(r.model_line), std::string::npos) << report.str();
    const std::optional<station_facts> facts = read_station_facts(files.dir.path() / "boot.txt.facts");
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(null_name(facts->null), r.null);
    EXPECT_EQ(facts->null_fallback, r.fallback);
  }
}

}  // namespace
}  // namespace siteboot
