// Every descriptor that sitectl writes declares exactly as many bytes as the
// program writes into its data file, for hour sets of every shape, nbins_p,
// date windows from no year to the most years, with and without the rank
// histograms. GrADS reads x · y · z-records · t · e floats, where a
// variable of n levels takes n records of a time step, and one record when n
// is 0; a file shorter than that leaves GrADS reading past its end, a longer
// one means the descriptor misplaces every block after the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/grads/grads_session.h"
#include "tests/grads/station_inputs.h"
#include "tests/grads/station_runs.h"
#include "tests/support/test_support.h"

namespace tests {

namespace {

struct declared_file {
  std::string data_file;  // DSET without its ^
  std::int64_t bytes = 0;
};

// Reads the descriptor's DSET and its dimensions; checks that EDEF names as
// many members as it counts and that VARS lists as many variables.
declared_file declared(const std::string& ctl) {
  declared_file d;
  std::int64_t x = 0, y = 0, t = 0, e = 0, records_per_time = 0;
  std::int64_t vars = -1;  // variables still to read, after VARS
  for (const std::string& line : lines(ctl)) {
    const std::vector<std::string> w = words(line);
    if (w.empty() || w[0] == "*") continue;
    if (vars > 0) {
      records_per_time += std::max<std::int64_t>(std::stoll(w.at(1)), 1);
      --vars;
      continue;
    }
    if (w[0] == "DSET") d.data_file = w.at(1).substr(1);
    if (w[0] == "XDEF") x = std::stoll(w.at(1));
    if (w[0] == "YDEF") y = std::stoll(w.at(1));
    if (w[0] == "TDEF") t = std::stoll(w.at(1));
    if (w[0] == "EDEF") {
      e = std::stoll(w.at(1));
      EXPECT_EQ(w.at(2), "NAMES");
      EXPECT_EQ(static_cast<std::int64_t>(w.size()) - 3, e) << line;
    }
    if (w[0] == "VARS") vars = std::stoll(w.at(1));
    if (w[0] == "ENDVARS") {
      EXPECT_EQ(vars, 0) << "fewer variable lines than VARS counts";
    }
  }
  d.bytes = 4 * x * y * records_per_time * t * e;
  return d;
}

// The data file sits beside its descriptor, which names it by its file name.
void expect_declared_size(const scratch_dir& dir, const std::string& descriptor) {
  SCOPED_TRACE(descriptor);
  const declared_file d = declared(dir.read(descriptor));
  const std::filesystem::path data = (dir.path() / descriptor).parent_path() / d.data_file;
  ASSERT_TRUE(std::filesystem::exists(data)) << data;
  EXPECT_GT(d.bytes, 0);
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(data)), d.bytes);
}

TEST(GradsDescriptorSizes, sitebins_for_each_hour_set) {
  struct row {
    const char* name;
    int hour1, hour2, step, hours;
  };
  const row rows[] = {
      {"four hours", 0, 18, 6, 4},
      {"counting down", 18, 0, -6, 4},
      {"every hour of the day", 0, 23, 1, 24},
      {"one hour", 12, 12, 1, 1},
      {"empty hour set: the pooled block alone", 6, 0, 6, 0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    write_station_inputs(dir, station_a, c.hours);
    std::filesystem::create_directory(dir.path() / "grads");
    const std::string param = sitebins_param(station_a, c.hour1, c.hour2, c.step, false, "grads/rh.grd");
    run_or_fail(SITEBINS_PATH, dir, param);
    ASSERT_EQ(write_descriptors(dir, "sitebins", param), std::vector<std::string>{"grads/rh.grd.ctl"});
    expect_declared_size(dir, "grads/rh.grd.ctl");
  }
}

TEST(GradsDescriptorSizes, sitepool_for_each_hour_set_and_nbins_p) {
  scratch_dir dir;
  write_joined_file(dir);
  struct row {
    const char* name;
    int hour1, hour2, step, nbins_p;
  };
  const row rows[] = {
      {"every slot and the pooled lines, 20 bins", 0, 24, 6, 20},
      {"pooled lines first, counting down, one bin", 24, 0, -12, 1},
      {"two hours, 100 bins", 6, 18, 12, 100},
      {"the pooled lines alone, 7 bins", 24, 24, 1, 7},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.path() / "pool.grd");  // an older, longer file would keep its tail
    const std::string param = sitepool_param(c.hour1, c.hour2, c.step, c.nbins_p, "pool.grd");
    run_or_fail(SITEPOOL_PATH, dir, param);
    ASSERT_EQ(write_descriptors(dir, "sitepool", param), std::vector<std::string>{"pool.grd.ctl"});
    expect_declared_size(dir, "pool.grd.ctl");
  }
}

TEST(GradsDescriptorSizes, sitechart_for_each_date_window) {
  scratch_dir dir;
  write_station_inputs(dir, station_b, 4);
  run_or_fail(SITEBINS_PATH, dir, sitebins_param(station_b, 0, 18, 6, false, "rh.grd"));
  struct row {
    const char* name;
    int year1, year2;
    bool histograms;
  };
  const row rows[] = {
      {"no year: the quantiles alone", 2003, 2002, true},
      {"one year", 2002, 2002, false},
      {"three years with rank histograms", 2001, 2003, true},
      {"the most years", 1901, 2100, false},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.path() / "chart");
    std::filesystem::create_directories(dir.path() / "chart" / "commands");
    const std::string param = sitechart_param(station_b, false, c.year1, c.year2, c.histograms);
    run_or_fail(SITECHART_PATH, dir, param);
    std::vector<std::string> descriptors{"chart/series.grd.ctl"};
    if (c.histograms) descriptors.push_back("chart/histograms.grd.ctl");
    ASSERT_EQ(write_descriptors(dir, "sitechart", param), descriptors);
    for (const std::string& d : descriptors) expect_declared_size(dir, d);
  }
}

}  // namespace

}  // namespace tests
