// Stations without a bootstrap MSD file: siteboot makes one for each, with a
// seed derived from the network's seed and the station's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "sitenet/plan.h"
#include "sitenet/station_run.h"
#include "tests/sitenet/test_network.h"

namespace tests {

namespace {

// A table of the test network's stations without a bootstrap column: siteboot
// makes each one's bootstrap file.
std::string table_without_bootstrap(const std::vector<test_station>& stations) {
  std::string table = "code\tseries\tquantiles\n";
  for (const test_station& s : stations) {
    table += s.code + "\tinputs/" + s.code + "/series.txt\tinputs/" + s.code + "/quantiles.txt\n";
  }
  return table;
}

TEST(SitebootStations, EachStationItsOwnSeedUnchangedWhenStationsAreAdded) {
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
  // The network's rho, estimated once and kept in the plan, is every station's.
  const std::optional<double> rho = sitenet::read_plan(dir.path() / "three").options.year_correlation;
  ASSERT_TRUE(rho.has_value());
  const std::string rho_text = siteboot::year_correlation_text(*rho);
  EXPECT_NE(three_run.out.find("sitenet: yearly offsets correlated rho = "), std::string::npos) << three_run.out;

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
                    {.arguments = {"--samples", "40", "--seed", seed, "--null", "ar1-year", "--year-correlation",
                                   rho_text, "--threads", "1"}});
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
    const std::string siteboot_line =
        "siteboot\tsamples 40\tnull ar1-year\tseed " + seed + "\tyear_correlation " + rho_text + "\n";
    EXPECT_NE(read_file(station / "done").find(siteboot_line), std::string::npos);
  }
  EXPECT_NE(read_file(dir.path() / "three/stations" / three[0].code / "bootstrap_msd.txt"),
            read_file(dir.path() / "three/stations" / three[1].code / "bootstrap_msd.txt"));

  // Another seed for the network is another network: refused in the folder
  // of the first, and with --force every station is made again.
  run_three[run_three.size() - 1] = "8";
  const program_result refused = run_sitenet(run_three, dir.path());
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_NE(refused.err.find("--seed 8 (the run's: 7)"), std::string::npos) << refused.err;
  run_three.push_back("--force");
  const program_result reseeded = run_sitenet(run_three, dir.path());
  const std::string summary = "sitenet: 3 stations: 3 done (3 made now, 0 up to date), 0 failed";
  EXPECT_EQ(reseeded.out.substr(0, summary.size()), summary);
}

// The network's rho is chosen once and kept in the plan: a table with a
// station added is another network, refused until --force starts it over with
// rho estimated anew; --year-correlation with --force overrides it; a run
// folder whose plan and records predate rho resumes without redoing anything.
// The stations' facts for the network's rho are read several at a time, but
// taken in the order of the table: rho, and so every bootstrap file, is the
// same whatever the number of workers. Six stations of the example, decades
// of six-hourly values each, give a rho above 0.
TEST(SitebootStations, TheNetworksRhoIsTheSameWhateverTheNumberOfWorkers) {
  scratch_dir dir;
  const std::vector<std::string> codes{"10147", "10338", "10469", "10513", "BRE", "ERF"};
  std::vector<std::string> make{"."};
  make.insert(make.end(), codes.begin(), codes.end());
  const program_result made = run_program(MAKE_EXAMPLE_DATA_PATH, "", dir.path(), {.arguments = make});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  std::string table = "code\tseries\tquantiles\n";
  for (const std::string& code : codes) {
    table += code + "\tstations/" + code + "/series.txt\tstations/" + code + "/quantiles.txt\n";
  }
  dir.write("six.tsv", table);
  dir.write("six.param",
            "&param\n  hour1 = 0, hour2 = 18, hour_step = 6\n  year1 = 1961, month1 = 1, year2 = 2010, month2 = 12\n"
            "  l_round_hour = .false.\n/\n");
  std::map<std::string, std::string> summaries;
  for (const std::string jobs : {"1", "3"}) {
    const program_result r = run_sitenet({"run", "--stations", "six.tsv", "--template", "six.param", "--out",
                                          "jobs" + jobs, "--samples", "20", "--jobs", jobs},
                                         dir.path());
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    const std::size_t at = r.out.find("sitenet: yearly offsets correlated rho = ");
    ASSERT_NE(at, std::string::npos) << r.out;
    summaries[jobs] = r.out.substr(at, r.out.find('\n', at) - at);
  }
  EXPECT_EQ(summaries["1"], summaries["3"]);
  EXPECT_NE(summaries["1"].find("(estimated from 6 of 6 stations)"), std::string::npos) << summaries["1"];
  const std::optional<double> rho = sitenet::read_plan(dir.path() / "jobs1").options.year_correlation;
  ASSERT_TRUE(rho.has_value());
  EXPECT_GT(*rho, 0.0);
  EXPECT_EQ(sitenet::read_plan(dir.path() / "jobs3").options.year_correlation, rho);
  for (const std::string& code : codes) {
    const std::string file = "stations/" + code + "/bootstrap_msd.txt";
    EXPECT_EQ(read_file(dir.path() / "jobs1" / file), read_file(dir.path() / "jobs3" / file)) << file;
  }
}

TEST(SitebootStations, TheRunsYearCorrelationIsKeptOverriddenOrLeftAsAnOlderRunHadIt) {
  scratch_dir dir;
  const std::vector<test_station> all = forty_stations();
  write_test_network(dir.path(), all);
  write_file(dir.path() / "three.tsv", table_without_bootstrap({all[0], all[1], all[2]}));
  write_file(dir.path() / "four.tsv", table_without_bootstrap({all[0], all[1], all[2], all[3]}));
  const auto run = [&](const std::string& table, const std::vector<std::string>& more) {
    std::vector<std::string> arguments{"run", "--stations", table, "--out", "net", "--template", "template.param",
                                       "--samples", "20"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run_sitenet(arguments, dir.path());
  };
  const auto rho_of_plan = [&] { return sitenet::read_plan(dir.path() / "net").options.year_correlation; };
  // The summary's first line, up to the time it took.
  const auto summary = [](const program_result& r) { return r.out.substr(0, r.out.find(" failed") + 7); };

  const program_result first = run("three.tsv", {});
  ASSERT_EQ(first.exit_status, 0) << first.out << first.err;
  const std::optional<double> estimated = rho_of_plan();
  ASSERT_TRUE(estimated.has_value());
  EXPECT_NE(first.out.find("(estimated from "), std::string::npos) << first.out;

  const program_result refused_added = run("four.tsv", {});
  EXPECT_EQ(refused_added.exit_status, 1);
  EXPECT_NE(refused_added.err.find("station " + all[3].code + " added"), std::string::npos) << refused_added.err;
  EXPECT_EQ(rho_of_plan(), estimated);

  const program_result added = run("four.tsv", {"--force"});
  EXPECT_EQ(summary(added), "sitenet: 4 stations: 4 done (4 made now, 0 up to date), 0 failed") << added.out;
  EXPECT_NE(added.out.find("(estimated from "), std::string::npos) << added.out;
  const program_result kept = run("four.tsv", {});
  EXPECT_EQ(summary(kept), "sitenet: 4 stations: 4 done (0 made now, 4 up to date), 0 failed") << kept.out;
  EXPECT_NE(kept.out.find("(kept from the run's plan)"), std::string::npos) << kept.out;

  const program_result given = run("four.tsv", {"--year-correlation", "0.5", "--force"});
  EXPECT_EQ(summary(given), "sitenet: 4 stations: 4 done (4 made now, 0 up to date), 0 failed") << given.out;
  EXPECT_NE(given.out.find("sitenet: yearly offsets correlated rho = 0.5000 from one year to the next (given)"),
            std::string::npos)
      << given.out;
  EXPECT_EQ(rho_of_plan(), std::optional<double>(0.5));
  const std::filesystem::path station = dir.path() / "net/stations" / all[3].code;
  EXPECT_NE(read_file(station / "done").find("\tyear_correlation 0.5\n"), std::string::npos);

  // The folder as a run from before rho was kept left it.
  const auto without = [](std::string text, const std::string& field) {
    const std::size_t at = text.find(field);
    if (at != std::string::npos) text.erase(at, field.size());
    return text;
  };
  write_file(dir.path() / "net/plan", without(read_file(dir.path() / "net/plan"), "year_correlation\t0.5\n"));
  for (const test_station& s : std::vector<test_station>{all[0], all[1], all[2], all[3]}) {
    const std::filesystem::path done = dir.path() / "net/stations" / s.code / "done";
    write_file(done, without(read_file(done), "\tyear_correlation 0.5"));
  }
  const program_result older = run("four.tsv", {});
  EXPECT_EQ(summary(older), "sitenet: 4 stations: 4 done (0 made now, 4 up to date), 0 failed") << older.out;
  EXPECT_FALSE(rho_of_plan().has_value());
  EXPECT_EQ(older.out.find("rho ="), std::string::npos) << older.out;

  // rho belongs to ar1-year's offsets: with another null it is refused before any work.
  const std::string plan_before = read_file(dir.path() / "net/plan");
  const program_result refused = run("four.tsv", {"--null", "ar1", "--year-correlation", "0.3"});
  EXPECT_NE(refused.exit_status, 0);
  EXPECT_NE(refused.err.find("--year-correlation"), std::string::npos) << refused.err;
  EXPECT_EQ(read_file(dir.path() / "net/plan"), plan_before);
}

// A station whose series lies wholly before the date window ran well but has
// nothing to test: the summary, status and the network file count it apart
// rather than as failed. Two years of values are too few for ar1-year, so
// every station falls back to ar1, and the summary counts them; so it counts
// a station whose values all equal a quantile.
TEST(SitebootStations, AStationWithoutValuesIsCountedApartAndTheFallbacksToo) {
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
  EXPECT_NE(report.find("<td class=fallback title=\"ar1-year fell back: 2 years: too few for yearly offsets, ar1-year "
                        "needs at least 3\">ar1 (fallback: 2 years: too few for yearly offsets, ar1-year needs at "
                        "least 3)</td>"),
            std::string::npos);
  EXPECT_NE(report.find("<tr><th>Ties</th><td>1 station has more than 1 % of their values"), std::string::npos);
}

}  // namespace

}  // namespace tests
