#include "sitenet/driver.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <span>

#include "common/joined.h"
#include "common/run_error.h"
#include "common/status_line.h"
#include "common/stopwatch.h"
#include "common/text_fields.h"
#include "common/whole_file.h"
#include "common/worker_pool.h"
#include "sitenet/files.h"
#include "sitenet/local_engine.h"
#include "sitenet/network_outputs_step.h"
#include "sitenet/network_pool.h"
#include "sitenet/network_year_correlation.h"
#include "sitenet/programs.h"
#include "sitenet/progress.h"
#include "sitenet/run_folder.h"
#include "sitenet/run_directory.h"
#include "sitenet/slurm_engine.h"

namespace sitenet {
namespace {

int cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// Holds DIR/.lock for the life of the command, so that two runs never work
// in one folder at once.
class folder_lock {
 public:
  explicit folder_lock(const std::filesystem::path& out) {
    const std::filesystem::path path = out / lock_name;
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw common::file_error("create the lock file", path.string());
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      close(fd_);
      throw common::run_error("another sitenet command is working in '" + out.string() + "' (it holds " +
                              path.string() + "); wait for it to end");
    }
  }
  ~folder_lock() { close(fd_); }
  folder_lock(const folder_lock&) = delete;
  folder_lock& operator=(const folder_lock&) = delete;

 private:
  int fd_ = -1;
};

void check_charts(const run_plan& plan) {
  const std::vector<std::string>& charts = plan.options.charts;
  if (charts.size() == 1 && charts[0] == "all") return;
  std::set<std::string> codes;
  for (const station_entry& s : plan.stations) codes.insert(s.code);
  for (const std::string& code : charts) {
    if (codes.count(code) == 0)
      throw common::run_error("--charts names the station " + code + ", which the table does not have");
  }
}

run_plan make_plan(const run_request& request) {
  run_plan plan;
  plan.stations = read_station_table(request.stations);
  plan.station_keys = read_station_template(request.station_template);
  plan.options = request.options;
  plan.options.per_task = request.per_task > 0 ? request.per_task : default_per_task(plan.stations.size());
  plan.out = std::filesystem::absolute(request.out).lexically_normal();
  check_charts(plan);
  if (plan.options.year_correlation && plan.options.null != siteboot::null_kind::ar1_year) {
    throw common::run_error("--year-correlation is the correlation of the yearly offsets of the null ar1-year, "
                            "not of " + std::string(siteboot::null_name(plan.options.null)));
  }
  return plan;
}

// The plan that an earlier run left in the folder; nullopt when there is
// none. A damaged plan is set aside with a warning: the run then starts over
// from its own options. A FIFO or a device standing as the plan is refused.
std::optional<run_plan> earlier_plan(const std::filesystem::path& out) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(out / plan_name, error))) return std::nullopt;
  // A FIFO, a device or a folder: refused, naming it.
  if (!std::filesystem::is_regular_file(out / plan_name, error)) common::read_needed_file(out / plan_name);
  try {
    return read_plan(out);
  } catch (const common::run_error& problem) {
    std::fprintf(stderr,
                 "sitenet: warning: the run's plan cannot be read (%s); it is replaced, rho is estimated anew and "
                 "the table is not compared with the run's\n",
                 problem.what());
    std::fflush(stderr);
    return std::nullopt;
  }
}

// A folder holds one network: a run of another table or other options is
// refused, naming what differs, unless --force starts the network over.
void refuse_another_network(const run_plan& before, const run_plan& now, const std::filesystem::path& out) {
  const std::vector<std::string> differences = plan_differences(before, now);
  if (differences.empty()) return;
  constexpr std::size_t shown = 3;
  std::string text = common::joined(std::span(differences).first(std::min(shown, differences.size())), "; ");
  if (differences.size() > shown) text += "; and " + std::to_string(differences.size() - shown) + " more";
  throw common::run_error("the run folder '" + common::shown_text(out.string()) +
                          "' holds the run of another table or other options: " + text +
                          "; run with --force to start the network over in it (every station redone, rho "
                          "estimated anew), or choose another --out");
}

// The facts of every station that makes its own bootstrap file, drawn with
// rho = 0 by `jobs` siteboot --facts-only at a time (no samples: each reads
// its series and estimates its null), in the order of the table, by the
// station's group; a station whose pass fails is left out.
std::map<std::string, std::vector<siteboot::station_facts>> gather_network_facts(const run_plan& plan,
                                                                                 const station_programs& programs,
                                                                                 int jobs) {
  std::vector<const station_entry*> makers;
  for (const station_entry& s : plan.stations) {
    if (s.bootstrap.empty()) makers.push_back(&s);
  }
  std::vector<std::optional<siteboot::station_facts>> found(makers.size());
  std::size_t finished = 0;
  std::mutex progress_mutex;
  common::status_line progress;
  // A station's own failure leaves its facts unset; anything thrown is a
  // problem of the run, raised once every thread has ended.
  common::run_on_threads(makers.size(), jobs, [&](std::size_t, std::size_t i) {
    found[i] = station_facts_only(plan, *makers[i], programs, 0.0);
    const std::lock_guard<std::mutex> hold(progress_mutex);
    ++finished;
    progress.draw("sitenet: the stations' yearly means for rho: " + std::to_string(finished) + "/" +
                  std::to_string(makers.size()));
    if (finished == makers.size()) progress.keep();
  });
  std::map<std::string, std::vector<siteboot::station_facts>> facts;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i]) facts[makers[i]->group].push_back(std::move(*found[i]));
  }
  return facts;
}

// The rho of the stations' yearly offsets, chosen once per run and kept in
// its plan: --year-correlation when given, the same for every station; else,
// without --force, the plan's own (a rho, or priors) when the folder holds a
// run of this network (refuse_another_network has seen to that), so that a
// second run redoes nothing for it and a run from before either was kept
// stays as it was made: each station its own; else estimated from the facts
// of every station that makes its own bootstrap file, with rho = 0, before
// any samples are drawn. A table without groups gets the network's rho, the
// same for every station. A table with a group column gets a prior per group
// (the stations without a group one of their own), each estimated from its
// group's stations alone, and each station shrinks its own lag-one
// correlation toward its group's: one rho for a network whose stations'
// offsets persist unlike each other is too low for some and too high for
// the others. Returns where it came from, for the summary.
std::string choose_year_correlation(run_plan& plan, const std::optional<run_plan>& before,
                                    const station_programs& programs, bool force, int jobs) {
  run_options& o = plan.options;
  if (o.null != siteboot::null_kind::ar1_year) return "";
  if (o.year_correlation) return "given";
  if (!force && before && before->options.null == o.null) {
    o.year_correlation = before->options.year_correlation;
    o.rho_priors = before->options.rho_priors;
    return o.year_correlation || !o.rho_priors.empty() ? "kept from the run's plan" : "";
  }
  if (programs.siteboot.empty()) return "";  // the table gives every bootstrap file
  const auto tried = static_cast<std::size_t>(std::count_if(
      plan.stations.begin(), plan.stations.end(), [](const station_entry& s) { return s.bootstrap.empty(); }));
  const bool grouped = std::any_of(plan.stations.begin(), plan.stations.end(),
                                   [](const station_entry& s) { return !s.group.empty(); });
  const std::map<std::string, std::vector<siteboot::station_facts>> facts = gather_network_facts(plan, programs, jobs);
  std::size_t entered = 0;
  if (!grouped) {
    const std::vector<siteboot::station_facts> none;
    const auto all = facts.find("");
    const year_correlation_estimate estimate =
        estimate_network_year_correlation(all != facts.end() ? all->second : none);
    o.year_correlation = estimate.rho;
    entered = estimate.stations;
  } else {
    for (const auto& [group, members] : facts) {
      const year_correlation_prior_estimate estimate = estimate_network_year_correlation_prior(members);
      o.rho_priors[group] = estimate.prior;
      entered += estimate.stations;
    }
  }
  return "estimated from " + std::to_string(entered) + " of " + std::to_string(tried) + " stations";
}

// The summary that ends a run of either engine, and its exit status.
int report_network(const run_plan& plan, const network_summary& summary, const engine_counts* counts, double seconds,
                   const std::string& year_correlation_origin) {
  // A station without values ran well but has nothing to test: counted apart.
  std::printf("sitenet: %zu stations: %zu done", plan.stations.size(), summary.done - summary.without_values);
  if (counts != nullptr) std::printf(" (%zu made now, %zu up to date)", counts->made, counts->up_to_date);
  if (summary.without_values > 0) std::printf(", %zu without values", summary.without_values);
  std::printf(", %zu failed", summary.failed);
  if (summary.null_fallbacks > 0) {
    std::printf(", %zu with a fallback null (not %s)", summary.null_fallbacks,
                std::string(siteboot::null_name(plan.options.null)).c_str());
  }
  if (summary.many_ties > 0) std::printf(", %zu with more than 1 %% tied values", summary.many_ties);
  if (seconds >= 0) std::printf(", %s", clock_text(seconds).c_str());
  std::printf("\n");
  if (plan.options.year_correlation) {
    std::printf("sitenet: yearly offsets correlated rho = %.4f from one year to the next (%s)\n",
                *plan.options.year_correlation, year_correlation_origin.c_str());
  } else if (!plan.options.rho_priors.empty()) {
    std::printf("sitenet: each station's rho of its yearly offsets from its own yearly means shrunk toward the "
                "network's (%s):\n", year_correlation_origin.c_str());
    for (const auto& [group, prior] : plan.options.rho_priors) {
      std::printf("  %s: lag-one correlation %.4f, between stations %.4f, rho %.4f for short records\n",
                  group.empty() ? "stations without a group" : ("group " + group).c_str(), prior.lag_one,
                  prior.between, prior.rho);
    }
  }
  for (const station_report& r : summary.stations) {
    if (r.status.state == station_state::done) continue;
    const station_failure& f = r.status.failure;
    std::printf("  failed: %s  %s (exit status %d): %s\n", r.station->code.c_str(), f.program.c_str(), f.exit_status,
                f.message.c_str());
  }
  if (summary.failed > 0) {
    std::printf("sitenet: the failed stations are listed in %s; run the same command again to redo them\n",
                (plan.out / failed_table_name).c_str());
  }
  for (const bool code_in_char : {false, true}) {
    std::size_t n = 0;
    for (const station_report& r : summary.stations) {
      if (r.status.state == station_state::done && r.station->code_in_char == code_in_char) ++n;
    }
    if (n > 0) {
      std::printf("sitenet: %zu stations with %s codes pooled in %s\n", n, code_kind_name(code_in_char),
                  network_dir(plan.out, code_in_char).c_str());
    }
  }
  for (const std::string& problem : summary.pool_failures) std::printf("sitenet: pool failed: %s\n", problem.c_str());
  for (const std::string& problem : summary.output_failures) {
    std::printf("sitenet: output failed: %s\n", problem.c_str());
  }
  std::fflush(stdout);
  return summary.failed == 0 && summary.pool_failures.empty() && summary.output_failures.empty() ? 0 : 1;
}

}  // namespace

int default_per_task(std::size_t stations) {
  const std::size_t spread = (stations + 999) / 1000;
  return static_cast<int>(std::min(stations, std::max<std::size_t>(20, spread)));
}

int run_network(const run_request& request) {
  // Everything that can be refused is refused before any work.
  run_plan plan = make_plan(request);
  if (request.engine == engine_kind::slurm) split_arguments(request.sbatch_args);
  const station_programs programs = find_station_programs(plan);
  find_program("sitepool");
  if (!plan.options.charts.empty()) find_program("sitechart");
  check_inputs_outside(plan, request.out, request.stations, request.station_template);
  check_folder_of_a_run(request.out);
  make_folder(plan.out);
  const folder_lock lock(plan.out);
  check_no_jobs_running(plan.out);
  const std::optional<run_plan> before = earlier_plan(plan.out);
  if (before && !request.force) refuse_another_network(*before, plan, request.out);
  check_own_files(plan);
  // DIR is the user's folder: only the temporaries of the run's own files go.
  common::remove_stale_temporaries(plan.out, top_level_names);
  // Under Slurm too the facts pass runs here, before the array is submitted:
  // it draws no samples, and rho must be known to every task. The submitting
  // machine is often a shared login node: there at most a few at a time
  // unless --jobs says otherwise.
  constexpr int login_node_workers = 4;
  const int workers = request.jobs > 0                        ? request.jobs
                      : request.engine == engine_kind::slurm ? std::min(cores(), login_node_workers)
                                                              : cores();
  const std::string year_correlation_origin = choose_year_correlation(plan, before, programs, request.force, workers);
  if (request.engine == engine_kind::slurm) {
    write_plan(plan);
    const slurm_submission jobs = submit_network(plan, request.sbatch_args, request.force);
    std::printf("sitenet: submitted %s\n", describe(jobs).c_str());
    std::fflush(stdout);
    if (!request.wait) return 0;
    wait_for_jobs(jobs);
    network_summary summary;
    summary.stations = read_station_reports(plan);
    for (const station_report& r : summary.stations)
      ++(r.status.state == station_state::done ? summary.done : summary.failed);
    const pool_job_failures problems = read_pool_failures(plan.out);
    summary.pool_failures = problems.pool;
    summary.output_failures = problems.outputs;
    count_done_stations(plan, summary);
    return report_network(plan, summary, nullptr, -1, year_correlation_origin);
  }
  write_plan(plan);
  const common::stopwatch timer;
  const engine_counts counts = run_local(plan, programs, workers, request.force);
  network_summary summary = pool_network(plan);
  summary.output_failures = make_network_outputs(plan, summary.stations);
  return report_network(plan, summary, &counts, timer.seconds(), year_correlation_origin);
}

int run_task(const std::filesystem::path& out, std::optional<std::size_t> index, bool pool) {
  const run_plan plan = read_plan(out);
  if (pool) {
    network_summary summary = pool_network(plan);
    summary.output_failures = make_network_outputs(plan, summary.stations);
    write_pool_failures(plan.out, {summary.pool_failures, summary.output_failures});
    report_network(plan, summary, nullptr, -1, "from the run's plan");
    // The pool job succeeds when the pool and the outputs were made; failed
    // stations are the run's result, recorded in failed.tsv, not a failure of this job.
    return summary.pool_failures.empty() && summary.output_failures.empty() ? 0 : 1;
  }
  const station_range range = task_stations(plan, *index);
  if (range.first == range.end) {
    throw common::run_error("task " + std::to_string(*index) + " has no stations: the plan has " +
                            std::to_string(task_count(plan)) + " tasks");
  }
  // A task redoes only what is stale: a resubmitted array finishes what a
  // cancelled one left.
  const station_programs programs = find_station_programs(plan);
  for (std::size_t i = range.first; i < range.end; ++i) {
    const station_entry& s = plan.stations[i];
    const station_outcome outcome = run_station(plan, s, programs, false);
    const char* word = outcome == station_outcome::made         ? "made"
                       : outcome == station_outcome::up_to_date ? "up to date"
                                                                : "failed";
    std::printf("sitenet: station %s %s\n", s.code.c_str(), word);
  }
  std::fflush(stdout);
  // A failed station is recorded with it and pooled around; the task itself succeeded.
  return 0;
}

int show_status(const std::filesystem::path& out) {
  const run_plan plan = read_plan(out);
  const std::vector<station_report> reports = read_station_reports(plan, false);
  std::size_t done = 0, failed = 0, pending = 0;
  for (const station_report& r : reports) {
    ++(r.status.state == station_state::done ? done : r.status.state == station_state::failed ? failed : pending);
  }
  network_summary tally;
  tally.stations = reports;
  count_done_stations(plan, tally);
  std::printf("stations: %zu done", done - tally.without_values);
  if (tally.without_values > 0) std::printf(", %zu without values", tally.without_values);
  std::printf(", %zu failed, %zu pending, %zu in all\n", failed, pending, reports.size());
  if (tally.null_fallbacks > 0) {
    std::printf("stations with a fallback null (not %s): %zu\n",
                std::string(siteboot::null_name(plan.options.null)).c_str(), tally.null_fallbacks);
  }
  if (tally.many_ties > 0) std::printf("stations with more than 1 %% tied values: %zu\n", tally.many_ties);
  for (const station_report& r : reports) {
    if (r.status.state != station_state::failed) continue;
    const station_failure& f = r.status.failure;
    std::printf("  failed: %s  %s (exit status %d): %s\n", r.station->code.c_str(), f.program.c_str(), f.exit_status,
                f.message.c_str());
  }
  print_job_states(plan.out);
  return 0;
}

}  // namespace sitenet
