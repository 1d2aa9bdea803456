// A run folder made by an earlier version of sitenet, before the param groups
// were written through the programs' key tables: its plan and done records,
// kept here as that version wrote them, are read by status and resumed by a
// rerun that redoes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "tests/sitenet/test_network.h"

namespace tests {

namespace {

// "<size>\t<modification time>", as the done record stamps an input.
std::string stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "missing";
  char time[64];
  std::snprintf(time, sizeof time, "%lld.%09ld", static_cast<long long>(info.st_mtim.tv_sec),
                static_cast<long>(info.st_mtim.tv_nsec));
  return std::to_string(info.st_size) + "\t" + time;
}

std::string replaced(std::string text, const std::string& mark, const std::string& value) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
    text.replace(at, mark.size(), value);
  }
  return text;
}

// The station's group and done record as the earlier version wrote them;
// @IN@ stands for the station's input folder, @S@, @Q@ and @B@ for the
// stamps of its series, quantile and bootstrap files.
const std::string old_station_param =
    "&param\n"
    "  infile = '@IN@/series.txt'\n"
    "  quantile_file = '@IN@/quantiles.txt'\n"
    "  msd_bootstrap_file = '@IN@/bootstrap.txt'\n"
    "  outfile = 'rank_histograms.txt'\n"
    "  grads_out = .true., outfile_grads = 'rank_histograms.grd'\n"
    "  l_code_in_char = @CHAR@\n"
    "  hour1 = 0, hour2 = 12, hour_step = 12\n"
    "  year1 = 2000, month1 = 1, year2 = 2001, month2 = 1\n"
    "  l_round_hour = .false.\n"
    "  miss = -9990000\n"
    "/\n";
const std::string old_done =
    "sitenet station @CODE@ @KIND@\n"
    "input\tseries\t@IN@/series.txt\t@S@\n"
    "input\tquantiles\t@IN@/quantiles.txt\t@Q@\n"
    "input\tbootstrap\t@IN@/bootstrap.txt\t@B@\n" +
    old_station_param;
const std::string old_plan =
    "sitenet plan 1\n"
    "samples\t1000\n"
    "null\tar1-year\n"
    "seed\t1\n"
    "nbins_p\t10\n"
    "per_task\t1\n"
    "charts\t\n"
    "command\tsitenet run --stations stations.tsv --template template.param --out old\n"
    "hours\t0\t12\t12\n"
    "window\t2000\t1\t2001\t1\n"
    "grads_out\t1\n"
    "l_round_hour\t0\n"
    "miss\t-9990000\n"
    "station\t10100\ti\t3\t@DIR@/inputs/10100/series.txt\t@DIR@/inputs/10100/quantiles.txt\t"
    "@DIR@/inputs/10100/bootstrap.txt\n"
    "station\tKAR\tc\t4\t@DIR@/inputs/KAR/series.txt\t@DIR@/inputs/KAR/quantiles.txt\t@DIR@/inputs/KAR/bootstrap.txt\n";

TEST(SitenetResume, ARunFolderOfTheEarlierVersionIsResumedWithoutRedoingAnything) {
  scratch_dir dir;
  write_test_network(dir.path(), {{"10100"}, {"KAR"}});
  const std::vector<std::string> run{"run", "--stations", "stations.tsv", "--template", "template.param",
                                     "--out", "old"};
  const program_result first = run_sitenet(run, dir.path());
  ASSERT_EQ(first.exit_status, 0) << first.out << first.err;

  // The folder as the earlier version left it: its plan, groups and done records.
  const std::filesystem::path inputs = std::filesystem::canonical(dir.path()) / "inputs";
  dir.write("old/plan", replaced(old_plan, "@DIR@", std::filesystem::canonical(dir.path()).string()));
  for (const auto& [code, in_char] : {std::pair<std::string, bool>{"10100", false}, {"KAR", true}}) {
    const std::filesystem::path in = inputs / code;
    std::string param = replaced(replaced(old_station_param, "@IN@", in.string()), "@CHAR@",
                                 in_char ? ".true." : ".false.");
    std::string done = replaced(replaced(old_done, "@IN@", in.string()), "@CHAR@", in_char ? ".true." : ".false.");
    done = replaced(replaced(done, "@CODE@", code), "@KIND@", in_char ? "character" : "integer");
    done = replaced(replaced(replaced(done, "@S@", stamp(in / "series.txt")), "@Q@", stamp(in / "quantiles.txt")),
                    "@B@", stamp(in / "bootstrap.txt"));
    EXPECT_EQ(dir.read("old/stations/" + code + "/station.param"), param) << code;
    EXPECT_EQ(dir.read("old/stations/" + code + "/done"), done) << code;
    dir.write("old/stations/" + code + "/station.param", param);
    dir.write("old/stations/" + code + "/done", done);
  }

  const program_result status = run_sitenet({"status", "--out", "old"}, dir.path());
  EXPECT_EQ(status.exit_status, 0) << status.err;
  EXPECT_EQ(status.out.substr(0, status.out.find('\n')), "stations: 2 done, 0 failed, 0 pending, 2 in all");

  const program_result rerun = run_sitenet(run, dir.path());
  EXPECT_EQ(rerun.exit_status, 0) << rerun.err;
  const std::string summary = "sitenet: 2 stations: 2 done (0 made now, 2 up to date), 0 failed";
  EXPECT_EQ(rerun.out.substr(0, summary.size()), summary) << rerun.out;
}

}  // namespace

}  // namespace tests
