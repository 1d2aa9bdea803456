/*
 * Runs the network as Slurm jobs by calling sbatch, squeue and sacct and reading what they print.
 * submit_network writes two scripts, submits an array job for the tasks with stale stations and a
 * pool job that waits for it, and records both ids in the slurm folder. Later calls, also from
 * another process, find the jobs through that record. The pool job's outcome comes back through a
 * second file there, removed at submission and written by write_pool_failures, so its absence
 * means that the pool job has not finished.
 */
#include "sitenet/slurm_engine.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <vector>
#include <sstream>
#include <thread>

#include "common/joined.h"
#include "common/keyed_record.h"
#include "common/run_error.h"
#include "common/whole_file.h"
#include "common/text_fields.h"
#include "common/child_process.h"
#include "sitenet/files.h"
#include "sitenet/programs.h"
#include "sitenet/run_directory.h"
#include "sitenet/station_run.h"

namespace sitenet {
namespace {

// Holds the ids under the keys "array" and "pool"; submit_network replaces it at each submission.
constexpr std::string_view jobs_name = "jobs";
constexpr std::string_view pool_status_name = "pool.status";

std::string first_line(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \n");
  if (start == std::string::npos) return "";
  // Without a further newline, find gives npos and substr takes the rest of the text.
  return text.substr(start, text.find('\n', start) - start);
}

// "0-3,5,7-9": the task indices as sbatch --array takes them.
std::string index_list(const std::vector<std::size_t>& tasks) {
  // Each pass takes the longest run of consecutive indices, so 0, 1, 2, 3, 5 becomes "0-3" and
  // "5". The indices must be ascending and distinct, as the loop in submit_network makes them.
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < tasks.size();) {
    std::size_t j = i;
    while (j + 1 < tasks.size() && tasks[j + 1] == tasks[j] + 1) ++j;
    runs.push_back(std::to_string(tasks[i]) + (j > i ? "-" + std::to_string(tasks[j]) : ""));
    i = j + 1;
  }
  return common::joined(runs, ",");
}

void write_script(const std::filesystem::path& path, const std::string& comment, const std::string& command) {
  // exec replaces the shell, so the job's exit status and signals are those of the command itself.
  // The command goes in as shell text, so the caller must have quoted its paths.
  common::write_whole_file(path, "#!/bin/sh\n# " + comment + "\nexec " + command + "\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec,
                               std::filesystem::perm_options::add);
}

std::string sbatch(std::vector<std::string> arguments, const std::vector<std::string>& user_arguments,
                   const std::filesystem::path& script) {
  // The script has to come last, because sbatch hands whatever follows it to the script as
  // arguments.
  arguments.insert(arguments.begin(), "--parsable");
  arguments.insert(arguments.end(), user_arguments.begin(), user_arguments.end());
  arguments.push_back(script.string());
  const common::captured_run run = common::run_captured({"sbatch", arguments, "", {}});
  if (run.exit_status != 0) {
    std::string message = first_line(run.err);
    if (run.exit_status == 127 && message.empty()) message = "cannot run sbatch";
    throw common::run_error("sbatch refused the job " + script.filename().string() + " (exit status " +
                            std::to_string(run.exit_status) + "): " + message);
  }
  // --parsable prints "jobid" or "jobid;cluster".
  const std::string id = first_line(run.out).substr(0, first_line(run.out).find(';'));
  // The id is kept without a cluster name, so "4711;east" gives 4711, ready to be joined into the
  // lists for squeue and sacct.
  if (id.empty()) throw common::run_error("sbatch printed no job id for " + script.filename().string());
  return id;
}

std::map<std::string, std::string> read_jobs(const std::filesystem::path& out) {
  std::map<std::string, std::string> jobs;
  // A missing file reads as no jobs, the normal state of a folder that was never submitted.
  const std::string text = common::read_whole_file(slurm_dir(out) / jobs_name).value_or("");
  for (const common::keyed_line& line : common::read_keyed_record(text, false).lines) {
    if (line.fields.size() > 1) jobs[line.key()] = line.after_fields(1);
  }
  return jobs;
}

// Skips the empty array id that a submission without station tasks leaves. The views point into
// `jobs`, which is alive until the joined string has been built.
std::string job_ids(const std::map<std::string, std::string>& jobs) {
  std::vector<std::string_view> known;
  for (const auto& [task, id] : jobs) {
    if (!id.empty()) known.push_back(id);
  }
  return common::joined(known, ",");
}

// The jobs among `ids` that squeue still shows, one "id state" per line
// (array tasks as id_index); nullopt when squeue cannot say.
std::optional<std::string> queued(const std::string& ids) {
  const common::captured_run run =
      common::run_captured({"squeue", {"--noheader", "--jobs=" + ids, "--format=%i %T"}, "", {}});
  if (run.exit_status == 0) return run.out;
  // Jobs that Slurm has forgotten are no longer queued.
  if (run.err.find("Invalid job id") != std::string::npos) return std::string();
  return std::nullopt;
}

}  // namespace

// Splits much as a shell does, but without backslashes or expansion: --qos=long --comment='a b'
// gives two arguments, the second being --comment=a b. Inside one kind of quote the other kind is
// an ordinary character.
std::vector<std::string> split_arguments(const std::string& text) {
  std::vector<std::string> arguments;
  std::string current;
  bool in_word = false;
  char quote = 0;
  for (const char c : text) {
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      else
        current += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      // in_word, not the length of the text, decides whether an argument ends here, so that a
      // quoted empty string still counts as one.
      if (in_word) arguments.push_back(current);
      current.clear();
      in_word = false;
    } else {
      current += c;
      in_word = true;
    }
  }
  if (quote != 0) throw common::run_error(std::string("--sbatch-args: the quote ") + quote + " is not closed");
  if (in_word) arguments.push_back(current);
  return arguments;
}

slurm_submission submit_network(const run_plan& plan, const std::string& sbatch_args, bool force) {
  const std::vector<std::string> user_arguments = split_arguments(sbatch_args);
  const std::filesystem::path dir = slurm_dir(plan.out);
  make_folder(dir);
  // Must go before the new jobs are submitted, or read_pool_failures could take the earlier run's
  // result for this one's.
  remove_file(dir / pool_status_name);

  std::vector<std::size_t> tasks;
  for (std::size_t t = 0; t < task_count(plan); ++t) {
    const station_range range = task_stations(plan, t);
    bool stale = false;
    for (std::size_t i = range.first; i < range.end; ++i) {
      const station_entry& s = plan.stations[i];
      // --force: the done records go now, so that the tasks redo every station.
      if (force) remove_file(station_dir(plan.out, s.code) / done_name);
      if (force || !station_is_current(plan, s)) stale = true;
    }
    // The task is the smallest unit submitted: with four stations per task, one stale station
    // among 8 to 11 puts task 2 in the list.
    if (stale) tasks.push_back(t);
  }

  // The paths are quoted now, while $SLURM_ARRAY_TASK_ID stays in the script for the shell to
  // expand when the task runs; one script thus serves the whole array.
  const std::string sitenet = common::shell_quoted(own_executable().string());
  const std::string out = common::shell_quoted(plan.out.string());
  write_script(dir / "task.sh", "One task of the sitenet job array: the stations of task $SLURM_ARRAY_TASK_ID.",
               sitenet + " task --out " + out + " --index \"$SLURM_ARRAY_TASK_ID\"");
  write_script(dir / "pool.sh", "The sitenet pool job: joins the stations' results and pools them.",
               sitenet + " task --out " + out + " --pool");

  slurm_submission jobs;
  std::vector<std::string> pool_arguments{"--job-name=sitenet-pool", "--output=" + (dir / "pool.out").string()};
  // With every station up to date there is no array, and the pool job is submitted without a
  // dependency.
  if (!tasks.empty()) {
    jobs.task_list = index_list(tasks);
    jobs.array_job = sbatch(
        {"--array=" + jobs.task_list, "--job-name=sitenet", "--ntasks=1", "--output=" + (dir / "task_%a.out").string()},
        user_arguments, dir / "task.sh");
    // afterany starts the pool job once every task has ended, however it ended; with afterok, one
    // failed task would keep it from running.
    pool_arguments.push_back("--dependency=afterany:" + jobs.array_job);
  }
  jobs.pool_job = sbatch(pool_arguments, user_arguments, dir / "pool.sh");
  common::write_whole_file(dir / jobs_name, common::keyed_line_text({"array", jobs.array_job}) +
                                                common::keyed_line_text({"pool", jobs.pool_job}));
  return jobs;
}

std::string describe(const slurm_submission& jobs) {
  std::string text;
  if (!jobs.array_job.empty())
    text = "job array " + jobs.array_job + " (tasks " + jobs.task_list + ") and ";
  else
    text = "no station tasks (every station is up to date) and ";
  return text + "pool job " + jobs.pool_job + (jobs.array_job.empty() ? "" : " (after the array)");
}

void check_no_jobs_running(const std::filesystem::path& out) {
  const std::string ids = job_ids(read_jobs(out));
  // A folder without recorded jobs returns before squeue is called.
  if (ids.empty()) return;
  const std::optional<std::string> still = queued(ids);
  // Only a clear answer that jobs remain stops the new run; when squeue cannot say, the run goes
  // on.
  if (still && !still->empty()) {
    throw common::run_error("Slurm jobs of an earlier run of '" + out.string() + "' are still queued or running (" +
                            ids + "); wait for them (sitenet status --out " + out.string() +
                            ") or cancel them (scancel " + ids + ")");
  }
}

// Returns when squeue shows none of the jobs any more, which says nothing of their success;
// read_pool_failures tells how the pool job ended.
void wait_for_jobs(const slurm_submission& jobs) {
  const std::string ids = jobs.array_job.empty() ? jobs.pool_job : jobs.array_job + "," + jobs.pool_job;
  const auto start = std::chrono::steady_clock::now();
  int failures = 0;
  while (true) {
    const std::optional<std::string> still = queued(ids);
    if (still && still->empty()) return;
    // An unanswered query is retried after the usual pause, so a brief outage does not end the
    // wait. The count runs over the whole wait, and the tenth such query throws.
    if (!still && ++failures >= 10)
      throw common::run_error("squeue cannot tell whether the jobs " + ids + " have ended");
    // Poll often while a short network may end soon, then less.
    const auto waited = std::chrono::steady_clock::now() - start;
    std::this_thread::sleep_for(waited < std::chrono::seconds(60) ? std::chrono::seconds(1) : std::chrono::seconds(10));
  }
}

// A line per problem, "pool\t..." or "output\t..."; a line without either
// (written before the outputs had their own list) is the pool's.
constexpr std::string_view pool_status_header = "pool finished";
constexpr std::string_view pool_key = "pool";
constexpr std::string_view output_key = "output";

void write_pool_failures(const std::filesystem::path& out, const pool_job_failures& problems) {
  // The header is written even when there are no problems, because the file's existence is what
  // marks the pool job as finished.
  std::string text = std::string(pool_status_header) + "\n";
  for (const std::string& p : problems.pool) text += common::keyed_line_text({pool_key, p});
  for (const std::string& p : problems.outputs) text += common::keyed_line_text({output_key, p});
  make_folder(slurm_dir(out));
  common::write_whole_file(slurm_dir(out) / pool_status_name, text);
}

pool_job_failures read_pool_failures(const std::filesystem::path& out) {
  const std::filesystem::path path = slurm_dir(out) / pool_status_name;
  const std::optional<std::string> text = common::read_whole_file(path);
  // No file is reported as a problem of the pool itself; two empty lists mean that it finished
  // without any.
  if (!text) {
    return {{"the pool job did not finish; see " + (slurm_dir(out) / "pool.out").string() +
             ", and run the same command again to finish the run"},
            {}};
  }
  pool_job_failures problems;
  for (const common::keyed_line& line : common::read_keyed_record(*text, true).lines) {
    const bool keyed = line.fields.size() > 1;
    if (keyed && line.key() == output_key) {
      problems.outputs.push_back(line.after_fields(1));
    } else {
      // A line without a known key is kept whole, while a keyed one loses its key: "output", a tab
      // and "maps failed" goes to outputs as "maps failed".
      problems.pool.push_back(keyed && line.key() == pool_key ? line.after_fields(1) : line.text);
    }
  }
  return problems;
}

void print_job_states(const std::filesystem::path& out) {
  const std::map<std::string, std::string> jobs = read_jobs(out);
  const std::string ids = job_ids(jobs);
  if (ids.empty()) return;
  std::printf("slurm jobs:");
  for (const auto& [role, id] : jobs) {
    if (!id.empty()) std::printf(" %s %s", role == "array" ? "array" : "pool", id.c_str());
  }
  std::printf("\n");
  // sacct knows finished jobs too: from the accounting database, or from
  // the job completion log where a cluster keeps no accounting; squeue only
  // knows the jobs in the queue.
  std::string states;
  // The first query that succeeds and prints something wins. --allocations keeps the list to the
  // jobs themselves, without their steps.
  for (const bool completion : {false, true}) {
    std::vector<std::string> arguments{"--noheader", "--parsable2", "--jobs=" + ids, "--format=JobID,State"};
    arguments.insert(arguments.begin(), completion ? "--completion" : "--allocations");
    const common::captured_run sacct = common::run_captured({"sacct", arguments, "", {}});
    if (sacct.exit_status == 0 && !sacct.out.empty()) {
      states = sacct.out;
      break;
    }
  }
  // squeue is the last resort, and an empty answer from it means that the jobs have left the
  // queue, not that they succeeded.
  if (states.empty()) {
    const std::optional<std::string> still = queued(ids);
    if (!still) {
      std::printf("  (neither sacct nor squeue can tell their states)\n");
      return;
    }
    if (still->empty()) {
      std::printf("  none of them is queued or running any more\n");
      return;
    }
    states = *still;
  }
  std::istringstream in(states);
  for (std::string line; std::getline(in, line);) {
    // Brings sacct's form into line with squeue's: "4711_0|COMPLETED" is printed as "4711_0
    // COMPLETED".
    for (char& c : line) {
      if (c == '|') c = ' ';
    }
    if (!line.empty()) std::printf("  %s\n", line.c_str());
  }
}

}  // namespace sitenet
