// From a user's CSV table to a network check: siteprep series, siteprep
// quantiles on the reference years, sitenet run on the later years.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "tests/support/test_support.h"

namespace tests {
namespace {

// The pooled line (hour 24) of a station's rank histogram table: its number
// of values and p-value.
struct pooled_result {
  long count = 0;
  // A table with no readable hour 24 line gives count 0 and p-value -1. That p-value would pass
  // the upper limit set for the shifted station, so the exact count expected there is what catches
  // the missing line.
  double p_value = -1.0;
};

// Returns the first line that converts in full and has hour 24. Header words fail at the numeric
// count, and the fresh stream per line keeps that failure from spreading.
pooled_result pooled_line(const std::string& table) {
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string station, lon, lat, hour;
    pooled_result result;
    double msd = 0.0;
    if (fields >> station >> lon >> lat >> hour >> result.count >> msd >> result.p_value && hour == "24") return result;
  }
  return {};
}

TEST(SiteprepNetwork, AStationShiftedByOneStandardDeviationIsFlaggedAndItsNeighbourIsNot) {
  scratch_dir dir;
  dir.write("meta.tsv", "name\tcode\tlon\tlat\nsteady\t101\t8\t50\nshifted\t102\t9\t51\n");
  test_random random(77);
  std::string csv = "station,date,tmax\n";
  for (int year = 1981; year <= 2020; ++year) {
    for (int month = 1; month <= 12; ++month) {
      // Divisibility by 4 is enough for 1981 to 2020, since 2000 was a leap year.
      const int days = month == 2 ? (year % 4 == 0 ? 29 : 28) : month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
      for (int day = 1; day <= days; ++day) {
        // Approximate day of the year: the sine crosses zero near day 110 and peaks a quarter of a
        // year later, about day 201.
        const double season = 8.0 * std::sin(2.0 * std::numbers::pi * ((month - 1) * 30.4 + day - 110) / 365.0);
        for (const char* station : {"steady", "shifted"}) {
          const double u1 = 1.0 - random.uniform();
          // Box–Muller, scaled to a standard deviation of 2.
          const double noise = 2.0 * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * random.uniform());
          // The second letter tells "shifted" from "steady". The shift starts in 2011, so the
          // reference years 1981-2010 stay free of it.
          const double shift = year > 2010 && station[1] == 'h' ? 2.0 : 0.0;  // one standard deviation
          char line[80];
          // Rounded to tenths, as stations report.
          std::snprintf(line, sizeof line, "%s,%04d-%02d-%02d,%.1f\n", station, year, month, day,
                        12.0 + season + noise + shift);
          csv += line;
        }
      }
    }
  }
  dir.write("obs.csv", csv);
  // Hour 12 alone, matching the series' --hour, over the ten years after the reference period.
  dir.write("template.param",
            "&param\n"
            "  hour1 = 12, hour2 = 12, hour_step = 6\n"
            "  year1 = 2011, month1 = 1, year2 = 2020, month2 = 12\n"
            "  l_round_hour = .false.\n"
            "/\n");
  const program_result series =
      run_program(SITEPREP_PATH, "", dir.path(),
                  {.arguments = {"series", "--csv", "obs.csv", "--meta", "meta.tsv", "--out", "prep", "--value", "tmax",
                                 "--station", "station", "--time", "date", "--hour", "12", "--dither", "3"}});
  ASSERT_EQ(series.exit_status, 0) << describe(series);
  // Reads the station table under the series step's output directory, so it must follow that step.
  const program_result quantiles = run_program(
      SITEPREP_PATH, "", dir.path(), {.arguments = {"quantiles", "--table", "prep/stations.tsv", "--reference", "1981-2010"}});
  ASSERT_EQ(quantiles.exit_status, 0) << describe(quantiles);
  const program_result network =
      run_program(SITENET_PATH, "", dir.path(),
                  {.arguments = {"run", "--stations", "prep/stations.tsv", "--template", "template.param", "--out",
                                 "net", "--samples", "200", "--jobs", "2"}});
  ASSERT_EQ(network.exit_status, 0) << describe(network) << network.out;

  // Output directories go by the metadata's code, whereas the CSV names stations by name.
  const pooled_result steady = pooled_line(dir.read("net/stations/101/rank_histograms.txt"));
  const pooled_result shifted = pooled_line(dir.read("net/stations/102/rank_histograms.txt"));
  // Ten years of one value a day: 3650 plus the leap days of 2012, 2016 and 2020.
  EXPECT_EQ(steady.count, 3653);
  EXPECT_EQ(shifted.count, 3653);
  EXPECT_GT(steady.p_value, 0.01);
  EXPECT_LE(shifted.p_value, 0.01);
}

}  // namespace
}  // namespace tests
