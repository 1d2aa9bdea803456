// Stations without a bootstrap MSD file: siteboot makes one for each, with a
// seed derived from the network's seed and the station's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "sitenet/plan.h"
#include "sitenet/station_run.h"
#include "tests/sitenet/test_network.h"

namespace tests {

namespace {

// The test network's table without its bootstrap column, `first` stations
// from `skip` on.
std::string table_without_bootstrap(const std::vector<test_station>& stations) {
  std::string table = "code\tseries\tquantiles\n";
  for (const test_station& s : stations) {
    table += s.code + "\tinputs/" + s.code + "/series.txt\tinputs/" + s.code + "/quantiles.txt\n";
  }
  return table;
}

TEST(siteboot_stations, EachStationItsOwnSeedUnchangedWhenStationsAreAdded) {
#ifndef SITEBOOT_PATH
  GTEST_SKIP() << "siteboot is not part of this build";
#else
  scratch_dir dir;
  const std::vector<test_station> all = forty_stations();
  write_test_network(dir.path(), all);
  const std::vector<test_station> three{all[0], all[1], all[2]};
  const std::vector<test_station> four{all[3], all[0], all[1], all[2]};
  write_file(dir.path() / "three.tsv", table_without_bootstrap(three));
  write_file(dir.path() / "four.tsv", table_without_bootstrap(four));
  const std::vector<std::string> options{"--template", "template.param", "--samples", "40", "--seed", "7"};
  std::vector<std::string> run_three{"run", "--stations", "three.tsv", "--out", "three"};
  std::vector<std::string> run_four{"run", "--stations", "four.tsv", "--out", "four"};
  run_three.insert(run_three.end(), options.begin(), options.end());
  run_four.insert(run_four.end(), options.begin(), options.end());
  const program_result three_run = run_sitenet(run_three, dir.path());
  ASSERT_EQ(three_run.exit_status, 0) << three_run.out << three_run.err;
  ASSERT_EQ(run_sitenet(run_four, dir.path()).exit_status, 0);

  for (const test_station& s : three) {
    SCOPED_TRACE(s.code);
    const std::filesystem::path station = dir.path() / "three/stations" / s.code;
    const std::string bootstrap = read_file(station / "bootstrap_msd.txt");
    EXPECT_EQ(std::count(bootstrap.begin(), bootstrap.end(), '\n'), 40);
    // The same file in the larger network, and from siteboot run by hand with the station's seed.
    EXPECT_EQ(read_file(dir.path() / "four/stations" / s.code / "bootstrap_msd.txt"), bootstrap);
    scratch_dir alone;
    const std::string seed = std::to_string(sitenet::station_seed(7, s.code));
    const program_result by_hand =
        run_program(SITEBOOT_PATH, read_file(station / "station.param"), alone.path(),
                    {.arguments = {"--samples", "40", "--seed", seed, "--null", "ar1-year", "--threads", "1"}});
    ASSERT_EQ(by_hand.exit_status, 0) << by_hand.err;
    EXPECT_EQ(alone.read("bootstrap_msd.txt"), bootstrap);
    // siteboot's facts travel with the bootstrap file, under its final name.
    EXPECT_EQ(read_file(station / "bootstrap_msd.txt.facts"), alone.read("bootstrap_msd.txt.facts"));
    const sitenet::run_plan plan = sitenet::read_plan(dir.path() / "three");
    const std::optional<siteboot::station_facts> facts = sitenet::read_station_facts(plan, plan.stations[0]);
    if (&s == &three[0]) {
      ASSERT_TRUE(facts.has_value());
      // ar1-year asked for; ar1 used where the values cover fewer than three years.
      EXPECT_EQ(facts->null, facts->years < 3 ? siteboot::null_kind::ar1 : siteboot::null_kind::ar1_year);
      EXPECT_GT(facts->values, 0);
    }
    EXPECT_NE(read_file(station / "done").find("siteboot\tsamples 40\tnull ar1-year\tseed " + seed + "\n"),
              std::string::npos);
  }
  EXPECT_NE(read_file(dir.path() / "three/stations" / three[0].code / "bootstrap_msd.txt"),
            read_file(dir.path() / "three/stations" / three[1].code / "bootstrap_msd.txt"));

  // Another seed for the network redoes the stations.
  run_three[run_three.size() - 1] = "8";
  const program_result reseeded = run_sitenet(run_three, dir.path());
  const std::string summary = "sitenet: 3 stations: 3 done (3 made now, 0 up to date), 0 failed";
  EXPECT_EQ(reseeded.out.substr(0, summary.size()), summary);
#endif
}

// A station whose series lies wholly before the date window ran well but has
// nothing to test: the summary, status and the network file count it apart
// rather than as failed. Two years of values are too few for ar1-year, so
// every station falls back to ar1, and the summary counts them; so it counts
// a station whose values all equal a quantile.
TEST(siteboot_stations, AStationWithoutValuesIsCountedApartAndTheFallbacksToo) {
#ifndef SITEBOOT_PATH
  GTEST_SKIP() << "siteboot is not part of this build";
#else
  scratch_dir dir;
  const std::vector<test_station> all = forty_stations();
  write_test_network(dir.path(), all);
  const std::vector<test_station> three{all[0], all[1], all[2]};
  write_file(dir.path() / "three.tsv", table_without_bootstrap(three));
  const std::filesystem::path series = dir.path() / "inputs" / three[1].code / "series.txt";
  std::string text = read_file(series);
  for (std::size_t at; (at = text.find("200")) != std::string::npos;) text.replace(at, 3, "199");
  write_file(series, text);
  // The third station's values all on its quantiles' grid: every value tied.
  const std::filesystem::path rounded = dir.path() / "inputs" / three[2].code / "series.txt";
  std::string on_grid;
  std::istringstream values(read_file(rounded));
  for (std::string line; std::getline(values, line);) on_grid += line.substr(0, line.rfind(' ')) + " 50.00\n";
  write_file(rounded, on_grid);

  const program_result run = run_sitenet(
      {"run", "--stations", "three.tsv", "--out", "net", "--template", "template.param", "--samples", "20", "--fdr",
       "by"},
      dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("sitenet: 3 stations: 2 done (3 made now, 0 up to date), 1 without values, 0 failed, 3 "
                         "with a fallback null (not ar1-year), 1 with more than 1 % tied values, "),
            std::string::npos)
      << run.out << run.err;
  const program_result status = run_sitenet({"status", "--out", "net"}, dir.path());
  EXPECT_NE(status.out.find("stations: 2 done, 1 without values, 0 failed, 0 pending, 3 in all\n"
                            "stations with a fallback null (not ar1-year): 3\n"
                            "stations with more than 1 % tied values: 1\n"),
            std::string::npos)
      << status.out;
  EXPECT_NE(read_file(dir.path() / "net" / "plan").find("\nfdr\tby\n"), std::string::npos);
  const std::string report = read_file(dir.path() / "net" / "report.html");
  EXPECT_NE(report.find("(Benjamini–Yekutieli, valid under any dependence between stations)"), std::string::npos);
  EXPECT_NE(report.find("<td>2 with results, 1 without values, 0 failed</td>"), std::string::npos);
  EXPECT_NE(report.find("<td class=fallback>ar1 (fallback)</td>"), std::string::npos);
  EXPECT_NE(report.find("<tr><th>Ties</th><td>1 stations have more than 1 % of their values"), std::string::npos);
#endif
}

}  // namespace

}  // namespace tests
