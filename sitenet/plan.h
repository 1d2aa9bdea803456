// The plan of a network run: its stations, the template's keys and the
// options, written into the run folder before any work, so that every task of
// either engine, and the pool step, works from the same record of the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "siteboot/options.h"
#include "sitenet/station_table.h"
#include "sitenet/station_template.h"

namespace sitenet {

struct run_options {
  siteboot::sample_count samples = siteboot::preset_samples;  // siteboot --samples
  siteboot::null_kind null = siteboot::preset_null;            // siteboot --null
  std::uint64_t seed = siteboot::preset_seed;  // the network's seed; each station's is derived from it
  // siteboot --year-correlation of every station: the network's rho of the
  // yearly offsets (ar1-year); unset in plans written before it was kept,
  // whose stations took their own.
  std::optional<double> year_correlation;
  // Else the network's prior on the lag-one correlation of the stations'
  // yearly means, passed to every station (siteboot --year-correlation-prior),
  // which shrinks its own toward it; one per group of the station table
  // (the key; "" for the stations without a group). Kept, so that a
  // station's rho depends on its own record and its group's prior alone.
  std::map<std::string, siteboot::year_correlation_prior> rho_priors;
  std::int32_t nbins_p = 10;                   // sitepool nbins_p
  bool fdr_by = false;                         // --fdr by: Benjamini–Yekutieli q-values, else Benjamini–Hochberg
  std::int32_t per_task = 1;            // stations per task of a Slurm job array
  std::vector<std::string> charts;      // stations whose charts are drawn; "all" for every one
  std::string command_line;             // for the records of the run
};

struct run_plan {
  std::filesystem::path out;  // absolute
  run_options options;
  sitebins::parameters station_keys;  // the template: its group without the per-station values
  std::vector<station_entry> stations;  // in the order of the table
};

// Writes DIR/plan whole; throws run_error naming it.
void write_plan(const run_plan& plan);

// Reads DIR/plan; throws run_error naming it when it is missing or damaged
// (for instance when `run` was never started on this folder).
run_plan read_plan(const std::filesystem::path& out);

// What makes the run `now` another network than the run `before` that its
// folder holds: a station added or left out, a station with other inputs or
// columns, and the options that change results (samples, null, seed, a given
// rho, nbins_p, fdr, the template). One short phrase each, in the order of
// the tables; empty when `now` resumes `before`. Line numbers, charts, the
// stations per task and the command line change no result.
std::vector<std::string> plan_differences(const run_plan& before, const run_plan& now);

// The stations of task `index` of a job array: [index * per_task, ...).
struct station_range {
  std::size_t first = 0, end = 0;
};
station_range task_stations(const run_plan& plan, std::size_t index);
std::size_t task_count(const run_plan& plan);

// The seed of the station's bootstrap: a hash of the network's seed and the
// station's code, so that stations never share random draws and a station's
// draws do not change when other stations are added to the table.
std::uint64_t station_seed(std::uint64_t network_seed, const std::string& code);

}  // namespace sitenet
