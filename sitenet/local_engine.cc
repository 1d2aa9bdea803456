/*
 * Runs the stations that are not current, each in a worker process of its own, and tallies how
 * they ended. The parent queues them in table order, keeps up to `jobs` workers going and waits
 * for whichever ends first. A worker hands back only its exit status, so the parent reads the
 * station's recorded status to say why it failed.
 */
#include "sitenet/local_engine.h"

#include <map>
#include <string>

#include "common/run_error.h"
#include "common/child_process.h"
#include "sitenet/progress.h"

namespace sitenet {
namespace {

// What a worker's exit status tells the parent; any other status is counted as a failure.
enum worker_status : int { worker_made = 0, worker_failed = 1, worker_up_to_date = 2 };

std::string failure_note(const run_plan& plan, const station_entry& s, int worker_exit) {
  const station_status status = read_station_status(plan, s);
  // A worker can end before it records a failure, when it is killed for instance; its exit status
  // is then all there is to report.
  if (status.state != station_state::failed) {
    return "sitenet: station " + s.code + ": its worker ended with status " + std::to_string(worker_exit);
  }
  const station_failure& f = status.failure;
  return "sitenet: station " + s.code + " failed: " + f.program + " (exit status " + std::to_string(f.exit_status) +
         "): " + f.message;
}

}  // namespace

engine_counts run_local(const run_plan& plan, const station_programs& programs, int jobs, bool force) {
  engine_counts counts;
  std::vector<const station_entry*> queue;
  for (const station_entry& s : plan.stations) {
    if (!force && station_is_current(plan, s))
      ++counts.up_to_date;
    else
      queue.push_back(&s);
  }
  progress_line progress(plan.stations.size(), counts.up_to_date);
  std::map<pid_t, const station_entry*> running;
  std::size_t next = 0;
  while (next < queue.size() || !running.empty()) {
    // `jobs` must be at least 1: with 0 no worker would start and the wait below would have no
    // child.
    while (next < queue.size() && running.size() < static_cast<std::size_t>(jobs)) {
      const station_entry* s = queue[next++];
      const pid_t pid = common::start_worker([&plan, s, &programs, force] {
        switch (run_station(plan, *s, programs, force)) {
          case station_outcome::made:
            return worker_made;
          case station_outcome::up_to_date:
            return worker_up_to_date;
          case station_outcome::failed:
            break;
        }
        return worker_failed;
      });
      if (pid < 0) throw common::run_error("cannot start a worker process");
      running.emplace(pid, s);
    }
    const common::ended_child ended = common::wait_any_child();
    const auto worker = running.find(ended.pid);
    // An ended child that is no station's worker is passed over; a negative pid while stations
    // still count as running means they can no longer be waited for.
    if (worker == running.end()) {
      if (ended.pid < 0) throw common::run_error("lost track of the worker processes");
      continue;
    }
    const station_entry* s = worker->second;
    running.erase(worker);
    if (ended.exit_status == worker_made || ended.exit_status == worker_up_to_date) {
      ++(ended.exit_status == worker_made ? counts.made : counts.up_to_date);
      progress.station_finished(false);
    } else {
      ++counts.failed;
      progress.note(failure_note(plan, *s, ended.exit_status));
      progress.station_finished(true);
    }
  }
  progress.finish();
  return counts;
}

}  // namespace sitenet
