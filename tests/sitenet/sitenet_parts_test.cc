// sitenet's parts: the station table, the template and the param groups made
// from it, the pool's hour set, the station seeds and the sbatch options.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <sstream>

#include "common/run_error.h"
#include "sitebins/parameters.h"
#include "common/text_fields.h"
#include "sitenet/network_year_correlation.h"
#include "sitenet/outputs/station_plot_names.h"
#include "sitenet/plan.h"
#include "sitenet/slurm_engine.h"
#include "sitenet/station_table.h"
#include "sitenet/station_template.h"
#include "tests/support/test_support.h"

namespace tests {

namespace {

using namespace sitenet;

// The table mixes what the reader must accept: a comment and a blank line before the header, a
// comment between stations, columns out of order, both kinds of line end, and blanks around a
// path.
TEST(StationTable, ColumnsInAnyOrderCommentsAndPathsFromTheTablesFolder) {
  scratch_dir dir;
  std::filesystem::create_directories(dir.path() / "net");
  dir.write("net/stations.tsv",
            "# stations of the test network\n"
            "\n"
            "quantiles\tcode\tbootstrap\tseries\r\n"
            "q/10637.txt\t10637\t\ts/10637.txt\r\n"
            "# a comment between stations\n"
            "/data/q_ab.txt\tAB1\tb/ab.txt\t ../s/ab.txt \n"
            "q/7.txt\t007\t\ts/7.txt\n");
  const std::vector<station_entry> stations = read_station_table(dir.path() / "net/stations.tsv");
  ASSERT_EQ(stations.size(), 3u);
  // Relative paths start from the table's own folder, not from the working directory.
  // "../s/ab.txt" must come out with its ".." resolved, because paths compare element by element;
  // the absolute /data/q_ab.txt stays as it is, and an empty bootstrap stays empty instead of
  // becoming the folder.
  const std::filesystem::path net = dir.path() / "net";
  struct expected {
    std::string code;
    bool code_in_char;
    std::filesystem::path series, quantiles, bootstrap;
    int line;
  };
  // Leading zeros survive in the code: 007 is still an integer code, but is kept as written. A
  // code with a letter sets code_in_char.
  const std::vector<expected> rows{
      {"10637", false, net / "s/10637.txt", net / "q/10637.txt", "", 4},
      {"AB1", true, dir.path() / "s/ab.txt", "/data/q_ab.txt", net / "b/ab.txt", 6},
      {"007", false, net / "s/7.txt", net / "q/7.txt", "", 7},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].code);
    EXPECT_EQ(stations[i].code, rows[i].code);
    EXPECT_EQ(stations[i].code_in_char, rows[i].code_in_char);
    EXPECT_EQ(stations[i].series, rows[i].series);
    EXPECT_EQ(stations[i].quantiles, rows[i].quantiles);
    EXPECT_EQ(stations[i].bootstrap, rows[i].bootstrap);
    EXPECT_EQ(stations[i].line, rows[i].line);
  }
}

// A byte order mark, as spreadsheets write it, is passed over; integer codes
// of one number are one station whichever zeros lead them.
TEST(StationTable, ReadFromItsTextPastAByteOrderMark) {
  const std::string table = "code\tseries\tquantiles\n10637\ts.txt\tq.txt\n";
  // The path given with the text supplies the folder for relative paths: s.txt becomes /net/s.txt.
  const std::vector<station_entry> plain = read_station_table_text(table, "/net/stations.tsv");
  // The mark is a literal of its own, joined at run time. Written directly before "code", the last
  // hex escape would take in the c, which is a hex digit too.
  const std::vector<station_entry> marked = read_station_table_text("\xef\xbb\xbf" + table, "/net/stations.tsv");
  scratch_dir dir;
  dir.write("stations.tsv", "\xef\xbb\xbf" + table);
  const std::vector<station_entry> from_file = read_station_table(dir.path() / "stations.tsv");
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(marked.size(), 1u);
  ASSERT_EQ(from_file.size(), 1u);
  EXPECT_EQ(marked[0].code, "10637");
  EXPECT_EQ(marked[0].series, "/net/s.txt");
  EXPECT_EQ(from_file[0].code, "10637");
  EXPECT_EQ(from_file[0].quantiles, dir.path() / "q.txt");
  struct duplicate {
    const char* codes[2];
    bool refused;
  };
  // Integer codes are compared as numbers, so 070 and 70 clash and 000 is the same as 0. Zeros at
  // the end count: 100 and 10 are two stations, as are 10637 and 106370, where one code merely
  // begins with the other.
  for (const duplicate& d : {duplicate{{"7", "007"}, true}, {{"0", "000"}, true}, {{"10637", "106370"}, false},
                             {{"ABC", "ABC"}, true}, {{"070", "70"}, true}, {{"100", "10"}, false}}) {
    SCOPED_TRACE(std::string(d.codes[0]) + " and " + d.codes[1]);
    // Both rows name the same series and quantiles. The pairs that are accepted show that this is
    // allowed, so a refusal comes from the codes.
    const std::string two =
        std::string("code\tseries\tquantiles\n") + d.codes[0] + "\ts\tq\n" + d.codes[1] + "\ts\tq\n";
    if (d.refused) {
      EXPECT_THROW(read_station_table_text(two, "t.tsv"), common::run_error);
    } else {
      EXPECT_EQ(read_station_table_text(two, "t.tsv").size(), 2u);
    }
  }
}

// The table that siteprep writes carries the station's name, position and
// the reference years and window of its quantiles; a table without them
// leaves them empty.
TEST(StationTable, CarriesNamePositionReferenceAndWindow) {
  scratch_dir dir;
  dir.write("stations.tsv",
            "code\tname\tlon\tlat\tseries\tquantiles\treference\twindow\n"
            "10637\tFrankfurt Main\t8.6\t50.05\t10637/series.txt\t10637/quantiles_1981-2010.txt\t1981-2010\t15\n");
  dir.write("plain.tsv", "code\tseries\tquantiles\nLIN\ts.txt\tq.txt\n");
  const std::vector<station_entry> full = read_station_table(dir.path() / "stations.tsv");
  ASSERT_EQ(full.size(), 1u);
  // The name keeps its inner blank, since fields end at tabs. Position, reference and window are
  // held as the text of the table, not as numbers.
  EXPECT_EQ(full[0].name, "Frankfurt Main");
  EXPECT_EQ(full[0].lon, "8.6");
  EXPECT_EQ(full[0].lat, "50.05");
  EXPECT_EQ(full[0].reference, "1981-2010");
  EXPECT_EQ(full[0].window, "15");
  EXPECT_EQ(full[0].quantiles, dir.path() / "10637/quantiles_1981-2010.txt");
  const std::vector<station_entry> plain = read_station_table(dir.path() / "plain.tsv");
  ASSERT_EQ(plain.size(), 1u);
  // The joined text is empty only if all five fields are.
  EXPECT_EQ(plain[0].name + plain[0].lon + plain[0].lat + plain[0].reference + plain[0].window, "");
}

TEST(StationTable, TenThousandStationsOfEachKindArePooled) {
  scratch_dir dir;
  std::string table = "code\tseries\tquantiles\n";
  // Each pass adds an integer code and a text code. The text code writes i in mixed base, 26 by 26
  // by 15, so none repeats: 9999 = 15 + 20 * 26 + 14 * 676 gives "PU>". The last character runs
  // from '0' past '9' to '>', as 9999 / 676 is 14. A repeated code would have the table refused.
  for (int i = 0; i < 10000; ++i) {
    table += std::to_string(i) + "\ts\tq\n";
    table += std::string{static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26 % 26),
                         static_cast<char>('0' + i / 676 % 15)} + "\ts\tq\n";
  }
  dir.write("stations.tsv", table);
  EXPECT_EQ(read_station_table(dir.path() / "stations.tsv").size(), 20000u);
}

// Goes through a real file, as the reader takes a path. The parameters are returned by value, so
// they outlast the scratch folder.
sitebins::parameters template_of(const std::string& text) {
  scratch_dir dir;
  return read_station_template(dir.write("template.param", text));
}

// The template tries the freedom of the input: text before the group, an upper-case group name,
// several keys on a line, F for false and a comment after "!". What is written back has one fixed
// form.
TEST(StationTemplate, StationParamGroupReadsBackInSitebins) {
  sitebins::parameters t = template_of(
      "Written for the network of 2024.\n"
      "&PARAM hour1=18, hour2=0, hour_step=-6, year1=1981, month1=3, year2=2010, month2=11\n"
      " l_round_hour = .true., miss = -1.0e30, grads_out = F ! no GrADS files\n/\n");
  set_file_name(t.infile, "/data/series.txt", "series file");
  set_file_name(t.quantile_file, "q.txt", "quantiles file");
  set_file_name(t.msd_bootstrap_file, "bootstrap_msd.txt", "bootstrap file");
  set_file_name(t.outfile, "out'put.txt", "rank histogram file");
  set_file_name(t.outfile_grads, "unused.grd", "GrADS data file");
  // Not among the template's keys; it is set per station and must still appear in the group.
  t.l_code_in_char = true;
  const std::string text = sitebins::write_parameters(t);
  // The text is compared whole, so the order and grouping of keys count as well. A quote inside a
  // name is doubled, and the GrADS file name is left out because grads_out is false. The long
  // integer for miss is the exact value of the float nearest to -1.0e30.
  EXPECT_EQ(text,
            "&param\n"
            "  infile = '/data/series.txt'\n"
            "  quantile_file = 'q.txt'\n"
            "  msd_bootstrap_file = 'bootstrap_msd.txt'\n"
            "  outfile = 'out''put.txt'\n"
            "  grads_out = .false.\n"
            "  l_code_in_char = .true.\n"
            "  hour1 = 18, hour2 = 0, hour_step = -6\n"
            "  year1 = 1981, month1 = 3, year2 = 2010, month2 = 11\n"
            "  l_round_hour = .true.\n"
            "  miss = -1000000015047466219876688855040\n"
            "/\n");
  // The group just written is read by the reader of sitebins itself, which must undo the doubled
  // quote and get the same float.
  std::istringstream in(text);
  const sitebins::parameters p = sitebins::read_parameters(in);
  EXPECT_EQ(p.outfile.trimmed(), "out'put.txt");
  EXPECT_EQ(p.miss, -1.0e30f);
  EXPECT_EQ(p.hour_step, -6);
  EXPECT_TRUE(p.l_code_in_char);
}

TEST(StationTemplate, MissingValuesReadBackToTheSameFloat) {
  // The values include the extremes, the largest finite magnitude and the smallest subnormal, and
  // fractions such as 0.1 that no float holds exactly. A fixed small number of digits would lose
  // some of them.
  for (const float miss : {-9990000.0f, 0.1f, -3.4028235e38f, 1.0e-45f, 123.456f}) {
    SCOPED_TRACE(miss);
    sitebins::parameters t = template_of("&param hour1=0, hour2=18, hour_step=6, year1=1981, month1=1, "
                                         "year2=2010, month2=12, l_round_hour=F /\n");
    for (common::param_text* file : {&t.infile, &t.quantile_file, &t.msd_bootstrap_file, &t.outfile, &t.outfile_grads})
      set_file_name(*file, "f", "file");
    t.miss = miss;
    std::istringstream in(sitebins::write_parameters(t));
    // Compared exactly, without a tolerance: the written digits have to lead back to the same
    // float.
    EXPECT_EQ(sitebins::read_parameters(in).miss, miss);
  }
}

// The plan keeps the template as sitebins writes its group, and gives it
// back whole; its options and stations with it.
TEST(RunPlan, WrittenAndReadBackWhole) {
  scratch_dir dir;
  run_plan plan;
  plan.out = dir.path();
  plan.station_keys = template_of(
      "&param hour1=18, hour2=0, hour_step=-6, year1=1981, month1=3, year2=2010, month2=11\n"
      " l_round_hour = .true., miss = -1.0e30, grads_out = F /\n");
  plan.options.samples = 2000;
  plan.options.null = siteboot::null_kind::independent;
  // The largest 64-bit unsigned value. A plan that passed the seed through a signed integer or a
  // double would change it.
  plan.options.seed = 18446744073709551615ull;
  plan.options.charts = {"10637", "ABC"};
  // Holds blanks and quotes, which the plan's own format must not split or strip.
  plan.options.command_line = "sitenet run --out 'a b'";
  plan.options.fdr_by = true;
  // The fields go by position: after the bootstrap file come name, position, reference and window,
  // all empty here, then the group and the table line. One station has no group and the other has
  // "coast", to match the two priors below.
  plan.stations = {{"10637", false, "/s/1.txt", "/q/1.txt", "", "", "", "", "", "", "", 3},
                   {"ABC", true, "/s/2.txt", "/q/2.txt", "/b.txt", "", "", "", "", "", "coast", 4}};
  // A prior of rho for the stations without a group and one for a group.
  plan.options.rho_priors = {{"", {0.25, 0.0125, 0.375}}, {"coast", {-0.05, 0.0, 0.0}}};
  // The plan is written to its own out folder, which is why read_plan is given that same folder.
  write_plan(plan);
  const run_plan read = read_plan(dir.path());
  // The two sets of keys are compared through their written group, which covers the written keys
  // at once.
  EXPECT_EQ(sitebins::write_parameters(read.station_keys), sitebins::write_parameters(plan.station_keys));
  EXPECT_EQ(read.station_keys.miss, -1.0e30f);
  EXPECT_FALSE(read.station_keys.grads_out);
  EXPECT_EQ(read.options.samples, 2000);
  EXPECT_EQ(read.options.null, siteboot::null_kind::independent);
  EXPECT_EQ(read.options.seed, plan.options.seed);
  EXPECT_EQ(read.options.charts, plan.options.charts);
  EXPECT_EQ(read.options.command_line, plan.options.command_line);
  EXPECT_TRUE(read.options.fdr_by);
  ASSERT_EQ(read.stations.size(), 2u);
  EXPECT_EQ(read.stations[1].bootstrap, "/b.txt");
  EXPECT_TRUE(read.stations[1].code_in_char);
  EXPECT_EQ(read.stations[0].group, "");
  EXPECT_EQ(read.stations[1].group, "coast");
  ASSERT_EQ(read.options.rho_priors.size(), 2u);
  for (const auto& [group, prior] : plan.options.rho_priors) {
    SCOPED_TRACE(group);
    // Asserted first, since at() would throw for a group that was lost in writing. The empty name
    // is a key like the others: it stands for the stations without a group.
    ASSERT_EQ(read.options.rho_priors.count(group), 1u);
    EXPECT_EQ(siteboot::year_correlation_prior_text(read.options.rho_priors.at(group)),
              siteboot::year_correlation_prior_text(prior));
  }
}

// The pool needs one evenly spaced set that holds the station hours and 24. For 0 to 18 by 6, one
// more step reaches 24. From 6 by 12 the hours are 6 and 18 and the next step is 30, so 24 is
// missed and the set is refused; likewise 1 to 23 by 2, which goes on to 25. A lone hour takes its
// distance from 24 as step: 12 gives 12, and 23 gives 1. A falling set starts at 24 and ends at 0.
TEST(StationTemplate, PoolHoursAreTheStationHoursAndTwentyFour) {
  struct row {
    std::int32_t hour1, hour2, hour_step;
    std::optional<pool_hours> expected;  // none: refused
  };
  const std::vector<row> rows{
      {0, 18, 6, pool_hours{0, 24, 6}},      // 0 6 12 18 | 24
      {0, 20, 6, pool_hours{0, 24, 6}},      // hour2 off the grid: the same set
      {0, 23, 1, pool_hours{0, 24, 1}},
      {12, 12, 6, pool_hours{12, 24, 12}},   // one hour
      {23, 23, -1, pool_hours{23, 24, 1}},
      {18, 0, -6, pool_hours{24, 0, -6}},    // counting down from 24
      {6, 18, 12, std::nullopt},   // 6 18: the grid passes 24 by
      {1, 23, 2, std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.hour1) + " " + std::to_string(r.hour2) + " " + std::to_string(r.hour_step));
    sitebins::parameters t;
    t.hour1 = r.hour1;
    t.hour2 = r.hour2;
    t.hour_step = r.hour_step;
    if (!r.expected) {
      EXPECT_THROW(pool_hour_set(t), std::runtime_error);
      // A refused set has no hours to compare.
      continue;
    }
    const pool_hours h = pool_hour_set(t);
    EXPECT_EQ(h.hour1, r.expected->hour1);
    EXPECT_EQ(h.hour2, r.expected->hour2);
    EXPECT_EQ(h.hour_step, r.expected->hour_step);
  }
}

TEST(StationSeed, EachStationItsOwnStreamWhateverTheOtherStations) {
  std::set<std::uint64_t> seeds;
  // The codes are chosen to be close: neighbours, one that is the beginning of another, and ABC
  // against BAC, which a mere sum of characters could not tell apart.
  for (const char* code : {"10637", "10638", "1063", "ABC", "ABD", "BAC"}) seeds.insert(station_seed(1, code));
  // A set drops duplicates, so six entries mean six different seeds.
  EXPECT_EQ(seeds.size(), 6u);
  EXPECT_NE(station_seed(1, "10637"), station_seed(2, "10637"));
  // A function of the network's seed and the code alone: fixed across runs and machines.
  EXPECT_EQ(station_seed(1, "10637"), station_seed(1, std::string("10637")));
}

TEST(SbatchArguments, SplitAtBlanksQuotesGroupNothingElseInterpreted) {
  struct row {
    std::string text;
    std::vector<std::string> arguments;
  };
  // An empty text gives no argument, but a pair of quotes with nothing inside gives one empty
  // argument. Quotes of either kind hold blanks together and are dropped, also in the middle of a
  // word. Dollar signs, backticks, semicolons and the like stay plain characters, and a blank
  // inside $( ) still splits.
  const std::vector<row> rows{
      {"", {}},
      {"  --partition=short   --time=01:00:00 ", {"--partition=short", "--time=01:00:00"}},
      {"--comment='two words' -J \"a b\"", {"--comment=two words", "-J", "a b"}},
      {"--wrap=$(rm -rf /) `x` ;|&", {"--wrap=$(rm", "-rf", "/)", "`x`", ";|&"}},
      {"''", {""}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(split_arguments(r.text), r.arguments);
  }
}

}  // namespace

namespace {

// A station's facts as a run with rho = 0 leaves them: the null used, its
// tau² and its yearly mean scores from `first_year` on, `gap` left out.
siteboot::station_facts station_with(siteboot::null_kind null, double tau2, const std::vector<double>& means,
                                     std::int32_t gap = 0) {
  siteboot::station_facts facts;
  facts.null = null;
  facts.tau2 = tau2;
  std::int32_t year = 1981;
  for (const double m : means) {
    // The default gap of 0 never matches, as the years start at 1981. With 1991 as gap, twenty
    // means take 1981 to 1990 and 1992 to 2001.
    if (year == gap) ++year;
    facts.yearly_mean_scores.emplace_back(year++, m);
  }
  // The number of years with a mean, not the span: twenty with or without a gap.
  facts.years = static_cast<std::int32_t>(means.size());
  return facts;
}

// Twenty yearly means of period four (1, 0, -1, 0): lag-one correlation 0,
// spread 10/19.
std::vector<double> period_four() {
  std::vector<double> means;
  // Of each two neighbours one is 0, so every product of the lag-one sum vanishes. Five values of
  // 1 and five of -1 give mean 0 and a sum of squares of 10, which over 19 is the spread.
  for (int y = 0; y < 20; ++y) means.push_back(y % 4 == 0 ? 1.0 : y % 4 == 2 ? -1.0 : 0.0);
  return means;
}

}  // namespace

// The network's rho: the mean lag-one correlation r̄1 of the stations'
// yearly means, its bias taken off (rho_m = (r̄1 + 1/Y) / (1 - 4/Y)), and
// the residual part of the spread, which does not persist, taken out
// (rho_m s̄² / τ̄²); stations of another null or under three years do not
// enter; none, no offsets, or a negative correlation give 0; the limit 0.95.
// The charts step and the report page name the plots that the GrADS script
// draws: the names it builds after its PNG prefix must be the same.
TEST(StationPlots, TheScriptDrawsThePlotsByTheNamesTheChartsStepUses) {
  using namespace sitenet::outputs;
  // The script is read as text and not run, so this needs no GrADS.
  const std::string script = common::read_needed_file(std::filesystem::path(GRADS_SCRIPTS_DIR) / "station_plots.gs");
  const std::string png = std::string(plot_extension);
  // Each piece is the GrADS source as it must stand in the script, with the constants of the
  // charts step set in. Renaming a plot on one side alone makes the search fail.
  for (const std::string& spelled :
       {"picture(prefix'" + std::string(time_series_plot_start) + "'hh'" + png + "'",
        "picture(prefix'" + std::string(rank_histogram_plot_start) + "'name'" + png + "'",
        "name = '" + std::string(pooled_plot_slot) + "'"}) {
    EXPECT_NE(script.find(spelled), std::string::npos) << spelled;
  }
  // Written out in full, so that a change of the constants themselves shows too.
  EXPECT_EQ(time_series_plot_name("06"), "time_series_06.png");
  EXPECT_EQ(rank_histogram_plot_name(pooled_plot_slot), "rank_histogram_pooled.png");
}

TEST(NetworkYearCorrelation, FromTheStationsMeanLagOneCorrelation) {
  using siteboot::null_kind;
  // Nineteen pairs of neighbours: eighteen products of 1 and one of -1 sum to 17, over a sum of
  // squares of 20, so r1 = 0.85. Without the crossing pair it is 18 / 20 = 0.9.
  const std::vector<double> step{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // All nineteen products are -1, so r1 = -0.95. The bias correction gives (-0.95 + 0.05) / 0.8,
  // still below zero, and the estimate ends at 0.
  const std::vector<double> alternating{1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1};
  struct row {
    const char* name;
    std::vector<siteboot::station_facts> stations;
    double rho;
    std::size_t entered;
  };
  // 0.05 / 0.8 = 0.0625 for r1 = 0 and twenty years. With a spread of 10 / 19 and tau² of 0.25 the
  // expected rho is about 0.132.
  const double rho_m = (0.0 + 1.0 / 20) / (1.0 - 4.0 / 20);
  // The pair with tau² 0.2 and 0.3 tells averaging tau² from averaging the ratios: 1 / 0.25 is 4,
  // while the mean of 1 / 0.2 and 1 / 0.3 is about 4.17. The step with tau² 1 would give 1.125 *
  // 20 / 19, about 1.18, and is cut to 0.95; with tau² 2 it stays below the limit at about 0.59.
  const std::vector<row> rows{
      {"no stations", {}, 0.0, 0},
      {"r1 = 0", {station_with(null_kind::ar1_year, 0.25, period_four())}, rho_m * (10.0 / 19) / 0.25, 1},
      {"two alike, one ar1, one of two years",
       {station_with(null_kind::ar1_year, 0.25, period_four()), station_with(null_kind::ar1, 0.0, step),
        station_with(null_kind::ar1_year, 0.25, period_four()), station_with(null_kind::ar1_year, 0.3, {1.0, -1.0})},
       rho_m * (10.0 / 19) / 0.25,
       2},
      {"the mean tau²", {station_with(null_kind::ar1_year, 0.2, period_four()),
                         station_with(null_kind::ar1_year, 0.3, period_four())},
       rho_m * (10.0 / 19) / 0.25, 2},
      {"no offsets", {station_with(null_kind::ar1_year, 0.0, period_four())}, 0.0, 1},
      {"a negative correlation", {station_with(null_kind::ar1_year, 0.5, alternating)}, 0.0, 1},
      {"a lasting shift: the limit", {station_with(null_kind::ar1_year, 1.0, step)}, 0.95, 1},
      // The step's crossing pair (-1 after 1) counts as a pair of years one
      // apart, and not when 1991 lies between them.
      {"a step", {station_with(null_kind::ar1_year, 2.0, step)}, (0.85 + 0.05) / 0.8 * (20.0 / 19) / 2.0, 1},
      {"a gap breaks a pair", {station_with(null_kind::ar1_year, 2.0, step, 1991)},
       (0.9 + 0.05) / 0.8 * (20.0 / 19) / 2.0, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const year_correlation_estimate estimate = estimate_network_year_correlation(r.stations);
    EXPECT_NEAR(estimate.rho, r.rho, 1e-12);
    // Counts the stations that entered, also where rho comes out as 0: a station with tau² 0
    // enters, one of another null or with two years does not.
    EXPECT_EQ(estimate.stations, r.entered);
  }
}

}  // namespace tests
