/*
 * Builds the input files of a made-up station network, runs sitenet on them, and reads back what a
 * run folder holds. forty_stations gives the list and marks two broken stations;
 * write_test_network turns each entry into files, with contents that depend only on the entry and
 * its position, so that separate tests start from the same bytes. result_files and done_count then
 * look at the output folder and accept one that is missing.
 */
#include "tests/sitenet/test_network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tests {

namespace {

std::string number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

std::vector<test_station> forty_stations() {
  std::vector<test_station> stations;
  // The 18 letters are paired from both ends: i = 0 gives KAR, i = 17 gives KRA. The first letter
  // differs each time, so no code repeats.
  const char* letters = "ABCDEFGHIJKLMNOPQR";
  for (int i = 0; i < 20; ++i) {
    stations.push_back({std::to_string(10100 + 7 * i)});
    if (i < 18) stations.push_back({std::string("K") + letters[i] + letters[17 - i]});
  }
  // The order of the two inserts matters: the second counts positions with 10999 already in place,
  // so the final indices are 5 and 23. The Slurm tests rely on one broken station in each half of
  // the list.
  stations.insert(stations.begin() + 5, {"10999", true, false});
  stations.insert(stations.begin() + 23, {"QMX", false, true});
  return stations;
}

void write_test_network(const std::filesystem::path& dir, const std::vector<test_station>& stations) {
  std::string table = "# test network\ncode\tseries\tquantiles\tbootstrap\n";
  for (std::size_t n = 0; n < stations.size(); ++n) {
    const test_station& s = stations[n];
    const std::filesystem::path in = dir / "inputs" / s.code;
    std::filesystem::create_directories(in);
    // The start value comes from the position alone (17 for n = 0, 7936 for n = 1), so stations
    // differ while repeated runs get the same numbers.
    test_random random{n * 7919 + 17};
    // Stations differ in how well their quantiles fit: a skew that grows with n.
    const double skew = 1.0 + 0.1 * static_cast<double>(n % 7);
    std::string series;
    for (const int year : {2000, 2001}) {
      for (int day = 1; day <= 10; ++day) {
        for (const int hour : {0, 12}) {
          // An exponent above 1 pulls values down: a draw of 0.5 gives 50.00 at skew 1.0 but 32.99
          // at skew 1.6, against quantiles that run evenly from 1.0 to 99.0.
          const double value = 100.0 * std::pow(random.uniform(), skew);
          series += std::to_string(year) + " 1 " + std::to_string(day) + " " + std::to_string(hour) + " " +
                    number(value, 2) + "\n";
        }
      }
    }
    // Only the writing is skipped. The draws above have been made all the same, so the bootstrap
    // numbers below do not depend on this flag.
    if (!s.broken_series) write_file(in / "series.txt", series);
    const std::string station = s.code + " " + number(5.0 + static_cast<double>(n) * 0.25, 2) + " " +
                                number(45.0 + static_cast<double>(n % 5), 2);
    std::string quantiles;
    for (int day = 1; day <= 10; ++day) {
      // Drops both hours of day 4, leaving 18 lines instead of 20.
      if (s.missing_quantiles && day == 4) continue;
      for (const int hour : {0, 12}) {
        quantiles += station + " 1 " + std::to_string(day) + " " + std::to_string(hour);
        for (int q = 1; q <= 99; ++q) quantiles += " " + std::to_string(q) + ".0";
        quantiles += "\n";
      }
    }
    write_file(in / "quantiles.txt", quantiles);
    std::string bootstrap;
    for (int sample = 0; sample < 25; ++sample) {
      bootstrap += station + " 0 " + number(2.0 * random.uniform(), 5) + " " + number(2.0 * random.uniform(), 5) + " " +
                   number(random.uniform(), 5) + "\n";
    }
    write_file(in / "bootstrap.txt", bootstrap);
    const std::string base = "inputs/" + s.code + "/";
    table += s.code + "\t" + base + "series.txt\t" + base + "quantiles.txt\t" + base + "bootstrap.txt\n";
  }
  write_file(dir / "stations.tsv", table);
  write_file(dir / "template.param",
             "&param\n"
             "  hour1 = 0, hour2 = 12, hour_step = 12\n"
             "  year1 = 2000, month1 = 1, year2 = 2001, month2 = 1\n"
             "  l_round_hour = .false.\n"
             "/\n");
}

program_result run_sitenet(const std::vector<std::string>& arguments, const std::filesystem::path& working_dir,
                           const std::vector<std::string>& environment) {
  return run_program(SITENET_PATH, "", working_dir, {.arguments = arguments, .environment = environment});
}

std::vector<std::pair<std::string, std::string>> result_files(const std::filesystem::path& out) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* part : {"stations", "network"}) {
    // The directory iterator throws on a folder that does not exist, as after a run that stopped
    // early.
    if (!std::filesystem::exists(out / part)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out / part)) {
      if (entry.is_regular_file()) {
        files.emplace_back(entry.path().lexically_relative(out).string(), read_file(entry.path()));
      }
    }
  }
  if (std::filesystem::exists(out / "failed.tsv")) files.emplace_back("failed.tsv", read_file(out / "failed.tsv"));
  // Directory iteration has no fixed order, so two equal folders could otherwise compare as
  // different.
  std::sort(files.begin(), files.end());
  return files;
}

int done_count(const std::filesystem::path& out) {
  int n = 0;
  if (!std::filesystem::exists(out / "stations")) return 0;
  for (const auto& entry : std::filesystem::directory_iterator(out / "stations")) {
    if (std::filesystem::exists(entry.path() / "done")) ++n;
  }
  return n;
}

}  // namespace tests
