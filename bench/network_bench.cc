// The cost of sitenet's runner beside the programs it runs: a network of
// small stations run by `sitenet run` (local engine), against the same
// sitebins runs started directly, as many at a time, then the join and
// sitepool. Prints stations per second, the runner's time beyond the
// programs' own, and the time of a second run in which every station is up
// to date (the cost of the done records alone).
//
//   network_bench SITENET SITEBINS SITEPOOL DIR [STATIONS [JOBS]]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/bootstrap_msd_file.h"
#include "common/param_group.h"
#include "common/quantile_file.h"
#include "common/series_file.h"
#include "common/station.h"
#include "sitebins/parameters.h"

namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stations' template: sitebins' group without the keys that sitenet
// sets per station, so written key by key through sitebins' own table.
std::string template_group() {
  sitebins::parameters p;
  p.hour1 = 0;
  p.hour2 = 12;
  p.hour_step = 12;
  p.year1 = 2000;
  p.month1 = 1;
  p.year2 = 2001;
  p.month2 = 1;
  p.l_round_hour = false;
  const std::string_view keys[] = {"hour1", "hour2", "hour_step", "year1", "month1", "year2", "month2", "l_round_hour"};
  return "&param\n  " + common::assignments_text(sitebins::parameter_keys(p), keys) + "\n/\n";
}

// Small stations: ten January days of two years at hours 0 and 12, their
// quantiles and 25 bootstrap MSDs; half of them with character codes.
void make_network(const fs::path& dir, int stations) {
  fs::create_directories(dir / "inputs");
  std::string table = "code\tseries\tquantiles\tbootstrap\n";
  unsigned long long state = 12345;
  const auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  char number[64];
  for (int n = 0; n < stations; ++n) {
    std::string code = std::to_string(100000 + n);
    if (n % 2 == 1) code = {static_cast<char>('A' + n % 26), static_cast<char>('A' + n / 26 % 26),
                            static_cast<char>('A' + n / 676 % 26)};
    const fs::path in = dir / "inputs" / code;
    fs::create_directories(in);
    const bool code_in_char = n % 2 == 1;
    common::station_fields fields;
    if (code_in_char) {
      common::assign_text(fields.code, code);
    } else {
      fields.number = 100000 + n;
    }
    fields.lon = 10.0f;
    fields.lat = 50.0f;
    std::string series, quantiles, bootstrap;
    for (const int year : {2000, 2001}) {
      for (int day = 1; day <= 10; ++day) {
        for (const int hour : {0, 12}) {
          std::snprintf(number, sizeof number, "%.2f", 100.0 * next());
          common::append_series_record(series, {year, 1, day, hour}, number);
        }
      }
    }
    common::quantile_values cell;
    for (int q = 1; q <= 99; ++q) cell.q[static_cast<std::size_t>(q - 1)] = static_cast<float>(q);
    for (int day = 1; day <= 10; ++day) {
      for (const int hour : {0, 12}) {
        cell.month = 1;
        cell.day = day;
        cell.hour = hour;
        common::append_quantile_record(quantiles, {code, "10", "50"}, cell);
      }
    }
    for (int sample = 0; sample < 25; ++sample) {
      const float msds[] = {static_cast<float>(2 * next()), static_cast<float>(2 * next()), static_cast<float>(next())};
      common::append_bootstrap_record(bootstrap, fields, code_in_char, sample + 1, msds);
    }
    write_text(in / "series.txt", series);
    write_text(in / "quantiles.txt", quantiles);
    write_text(in / "bootstrap.txt", bootstrap);
    const std::string base = "inputs/" + code + "/";
    table += code + "\t" + base + "series.txt\t" + base + "quantiles.txt\t" + base + "bootstrap.txt\n";
  }
  write_text(dir / "stations.tsv", table);
  write_text(dir / "template.param", template_group());
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Starts a program with standard input from a file and output discarded.
pid_t start(const std::vector<std::string>& command, const fs::path& working_dir, const fs::path& input) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(working_dir.c_str()) != 0 || !std::freopen(input.c_str(), "rb", stdin) ||
        !std::freopen("/dev/null", "wb", stdout) || !std::freopen("/dev/null", "wb", stderr)) {
      _exit(127);
    }
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// sitenet run on a fresh folder, or again on the same one.
double time_sitenet(const std::string& sitenet, const fs::path& dir, const std::string& out, int jobs) {
  const double t0 = now();
  const int status = wait_for(start({sitenet, "run", "--stations", "stations.tsv", "--template", "template.param",
                                     "--out", out, "--jobs", std::to_string(jobs)},
                                    dir, "/dev/null"));
  const double t = now() - t0;
  if (status != 0) {
    std::fprintf(stderr, "network_bench: sitenet ended with status %d\n", status);
    std::exit(1);
  }
  return t;
}

// The programs alone: every station's sitebins run from the param group that
// sitenet wrote, `jobs` at a time, then the joins and the two sitepool runs.
double time_programs(const std::string& sitebins, const std::string& sitepool, const fs::path& made,
                     const fs::path& out, int jobs) {
  std::vector<fs::path> stations;
  for (const auto& entry : fs::directory_iterator(made / "stations")) stations.push_back(entry.path().filename());
  std::sort(stations.begin(), stations.end());
  for (const fs::path& code : stations) fs::create_directories(out / code);
  const double t0 = now();
  std::map<pid_t, bool> running;
  for (const fs::path& code : stations) {
    while (static_cast<int>(running.size()) >= jobs) running.erase(wait(nullptr));
    running[start({sitebins}, out / code, made / "stations" / code / "station.param")] = true;
  }
  while (!running.empty()) running.erase(wait(nullptr));
  for (const std::string kind : {"integer", "character"}) {
    const fs::path pool = out / "network" / kind;
    fs::create_directories(pool);
    std::ofstream joined(pool / "joined.txt", std::ios::binary);
    for (const fs::path& code : stations) {
      const bool character_code = std::isalpha(static_cast<unsigned char>(code.string()[0])) != 0;
      if ((kind == "character") == character_code) {
        joined << read_text(out / code / "rank_histograms.txt");
      }
    }
    joined.close();
    wait_for(start({sitepool}, pool, made / "network" / kind / "sitepool.param"));
  }
  return now() - t0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: network_bench SITENET SITEBINS SITEPOOL DIR [STATIONS [JOBS]]\n");
    return 2;
  }
  const std::string sitenet = fs::absolute(argv[1]), sitebins = fs::absolute(argv[2]), sitepool = fs::absolute(argv[3]);
  const fs::path dir = fs::absolute(argv[4]);
  const int stations = argc > 5 ? std::atoi(argv[5]) : 1000;
  const int jobs = argc > 6 ? std::atoi(argv[6]) : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  fs::remove_all(dir);
  make_network(dir, stations);

  constexpr int runs = 3;
  std::vector<double> runner, alone, again;
  for (int r = 0; r < runs; ++r) {
    fs::remove_all(dir / "out");
    fs::remove_all(dir / "alone");
    runner.push_back(time_sitenet(sitenet, dir, "out", jobs));
    again.push_back(time_sitenet(sitenet, dir, "out", jobs));
    alone.push_back(time_programs(sitebins, sitepool, dir / "out", dir / "alone", jobs));
  }
  const double t = median(runner), p = median(alone), u = median(again);
  std::printf("sitenet, %d small stations, %d workers (median of %d runs):\n", stations, jobs, runs);
  std::printf("  sitenet run            %8.3f s  %8.1f stations/s\n", t, stations / t);
  std::printf("  the programs alone     %8.3f s  %8.1f stations/s\n", p, stations / p);
  std::printf("  runner beyond them     %8.3f s  %8.2f ms per station  (%+.1f %%)\n", t - p,
              1000.0 * (t - p) / stations, 100.0 * (t - p) / p);
  std::printf("  again, all up to date  %8.3f s  %8.2f ms per station\n", u, 1000.0 * u / stations);
  fs::remove_all(dir);
  return 0;
}
