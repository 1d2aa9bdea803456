// The Slurm engine: the stations' work as a job array of `sitenet task`
// runs and a pool job that starts when the array has ended, driven through
// Slurm's own commands (sbatch, squeue, sacct).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sitenet/plan.h"

namespace sitenet {

struct slurm_submission {
  std::string array_job;  // empty when every station was up to date
  std::string task_list;  // the array indices submitted, as --array takes them
  std::string pool_job;
};

// Writes the job scripts under DIR/slurm/ and submits the tasks that have
// stale stations (all of them with `force`) and the pool job, dependent on
// the array (afterany). `sbatch_args` is split into arguments (blanks
// separate, quotes group, no shell) and passed to both sbatch calls. Throws
// run_error with sbatch's message when it refuses.
slurm_submission submit_network(const run_plan& plan, const std::string& sbatch_args, bool force);

// "job array 123 (tasks 0-9, 20 stations each) and pool job 124 (after the array)".
std::string describe(const slurm_submission& jobs);

// Refuses a new run while jobs of an earlier one on the same folder are still
// queued or running (as squeue shows them).
void check_no_jobs_running(const std::filesystem::path& out);

// Waits until the jobs have left the queue.
void wait_for_jobs(const slurm_submission& jobs);

// The pool job's problems, those of the pools and those of the network
// outputs, recorded in DIR/slurm/ for `run --wait`; a pool job that never
// finished is a problem of the pool.
struct pool_job_failures {
  std::vector<std::string> pool, outputs;
};
void write_pool_failures(const std::filesystem::path& out, const pool_job_failures& problems);
pool_job_failures read_pool_failures(const std::filesystem::path& out);

// Prints the state of the run's Slurm jobs, when it was submitted to Slurm.
void print_job_states(const std::filesystem::path& out);

// Splits a text of options into arguments: blanks separate them, single or
// double quotes group blanks into one; nothing else is interpreted. Throws
// run_error for an unclosed quote.
std::vector<std::string> split_arguments(const std::string& text);

}  // namespace sitenet
