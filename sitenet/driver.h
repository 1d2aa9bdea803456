// The three commands of sitenet, each in its run order.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "sitenet/plan.h"

namespace sitenet {

enum class engine_kind { local, slurm };

struct run_request {
  std::filesystem::path stations;  // the station table
  std::filesystem::path station_template;
  std::filesystem::path out;
  engine_kind engine = engine_kind::local;
  int jobs = 0;                  // local workers; 0: one per core
  int per_task = 0;              // stations per Slurm task; 0: chosen from the network's size
  std::string sbatch_args;       // passed through to sbatch, split at blanks (quotes group)
  bool wait = false;             // Slurm: wait for the jobs and end like a local run
  bool force = false;            // redo every station
  run_options options;
};

// sitenet run: reads and checks the table and the template, writes the plan,
// runs the stations (local workers, or a Slurm job array and a pool job),
// pools and prints the summary. Returns the exit status: 0 when every station
// and the pool succeeded, 1 otherwise.
int run_network(const run_request& request);

// sitenet task: the stations of one task of the job array (`index`), or
// (`pool`) the pool step after the array. The same code as the local engine.
int run_task(const std::filesystem::path& out, std::optional<std::size_t> index, bool pool);

// sitenet status: stations done, failed and pending, and the Slurm jobs.
int show_status(const std::filesystem::path& out);

// Stations per Slurm task when --per-task is not given: a task should run for
// minutes (a task costs about a second to start), and a network should not
// need more tasks than Slurm's usual array limit of 1000.
int default_per_task(std::size_t stations);

}  // namespace sitenet
