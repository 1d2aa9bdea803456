// A station table with a group column: the rho of each group's yearly offsets
// is estimated apart, as a prior that each station's own lag-one correlation
// is shrunk toward; the plan keeps the priors, so that a station's rho depends
// on its own record and its group's prior alone.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "siteboot/options.h"
#include "siteboot/station_facts.h"
#include "sitenet/plan.h"
#include "sitenet/station_run.h"
#include "tests/sitenet/test_network.h"

namespace tests {
namespace {

// Four stations of the example, decades of six-hourly values each: two in
// the group "coast", two without a group.
TEST(SitenetRhoGroups, EachGroupsPriorIsKeptAndEachStationShrinksItsOwnRhoTowardIt) {
  scratch_dir dir;
  const std::map<std::string, std::string> groups{{"10147", "coast"}, {"BRE", "coast"}, {"10338", ""}, {"ERF", ""}};
  std::vector<std::string> make{"."};
  for (const auto& [code, group] : groups) make.push_back(code);
  const program_result made = run_program(MAKE_EXAMPLE_DATA_PATH, "", dir.path(), {.arguments = make});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  std::string table = "code\tseries\tquantiles\tgroup\n";
  for (const auto& [code, group] : groups) {
    table += code + "\tstations/" + code + "/series.txt\tstations/" + code + "/quantiles.txt\t" + group + "\n";
  }
  dir.write("four.tsv", table);
  dir.write("four.param",
            "&param\n  hour1 = 0, hour2 = 18, hour_step = 6\n  year1 = 1961, month1 = 1, year2 = 2010, month2 = 12\n"
            "  l_round_hour = .false.\n/\n");
  const std::vector<std::string> run{"run", "--stations", "four.tsv", "--template", "four.param", "--out", "net",
                                     "--samples", "20", "--seed", "5"};
  const program_result first = run_sitenet(run, dir.path());
  ASSERT_EQ(first.exit_status, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("from its own yearly means shrunk toward the network's (estimated from 4 of 4 stations):\n"
                           "  stations without a group: lag-one correlation "),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("\n  group coast: lag-one correlation "), std::string::npos) << first.out;

  // One prior per group, and no network rho for all.
  const sitenet::run_plan plan = sitenet::read_plan(dir.path() / "net");
  EXPECT_FALSE(plan.options.year_correlation.has_value());
  ASSERT_EQ(plan.options.rho_priors.size(), 2u);
  ASSERT_EQ(plan.options.rho_priors.count(""), 1u);
  ASSERT_EQ(plan.options.rho_priors.count("coast"), 1u);

  for (const sitenet::station_entry& s : plan.stations) {
    SCOPED_TRACE(s.code);
    EXPECT_EQ(s.group, groups.at(s.code));
    const std::string prior = siteboot::year_correlation_prior_text(plan.options.rho_priors.at(s.group));
    const std::optional<siteboot::station_facts> facts = sitenet::read_station_facts(plan, s);
    ASSERT_TRUE(facts.has_value());
    ASSERT_TRUE(facts->year_correlation_from.has_value());
    EXPECT_EQ(*facts->year_correlation_from, siteboot::year_correlation_source::shrunk);
    EXPECT_GE(facts->year_correlation_weight, 0.0);
    EXPECT_LT(facts->year_correlation_weight, 1.0);
    // The station's bootstrap file is siteboot's by hand with its group's
    // prior: nothing of the other stations enters.
    const std::filesystem::path station = dir.path() / "net/stations" / s.code;
    scratch_dir alone;
    const std::string seed = std::to_string(sitenet::station_seed(5, s.code));
    const program_result by_hand =
        run_program(SITEBOOT_PATH, read_file(station / "station.param"), alone.path(),
                    {.arguments = {"--samples", "20", "--seed", seed, "--null", "ar1-year", "--year-correlation-prior",
                                   prior, "--threads", "1"}});
    ASSERT_EQ(by_hand.exit_status, 0) << by_hand.err;
    EXPECT_EQ(alone.read("bootstrap_msd.txt"), read_file(station / "bootstrap_msd.txt"));
    EXPECT_EQ(alone.read("bootstrap_msd.txt.facts"), read_file(station / "bootstrap_msd.txt.facts"));
    EXPECT_NE(by_hand.out.find("shrunk toward the network's)"), std::string::npos) << by_hand.out;
    EXPECT_NE(read_file(station / "done").find("\tyear_correlation_prior " + prior + "\n"), std::string::npos);
  }

  // The same table again keeps the priors: nothing is redone.
  const program_result again = run_sitenet(run, dir.path());
  ASSERT_EQ(again.exit_status, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("(0 made now, 4 up to date)"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("shrunk toward the network's (kept from the run's plan):"), std::string::npos) << again.out;
  const sitenet::run_plan kept = sitenet::read_plan(dir.path() / "net");
  for (const auto& [group, prior] : plan.options.rho_priors) {
    EXPECT_EQ(siteboot::year_correlation_prior_text(kept.options.rho_priors.at(group)),
              siteboot::year_correlation_prior_text(prior));
  }

  // The report shows each station's rho and where it came from.
  const std::string page = read_file(dir.path() / "net/report.html");
  EXPECT_NE(page.find("<tr><th>Yearly offsets' correlation &rho;, group coast</th>"), std::string::npos);
  EXPECT_NE(page.find(" (shrunk, weight "), std::string::npos);
}

}  // namespace
}  // namespace tests
