// One station's work, the same in a local worker and in a Slurm task: its
// param group, its bootstrap file (siteboot, unless the table gives one), its
// rank histograms (sitebins) and their GrADS descriptor, then the done
// record. A failure is recorded with the station and stops nothing else.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "siteboot/station_facts.h"
#include "sitenet/plan.h"
#include "sitenet/station_failure.h"

namespace sitenet {

struct station_programs {
  std::filesystem::path siteboot;  // empty when every station has its bootstrap file
  std::filesystem::path sitebins;
};

// Finds the programs that the plan's stations need; throws run_error naming a
// missing one.
station_programs find_station_programs(const run_plan& plan);

enum class station_outcome { made, up_to_date, failed };

// Makes the station's results unless its done record still matches its
// inputs and options (or `force`). Writes every file under a temporary name
// and renames it, the done record last; a failure leaves the record
// DIR/stations/<code>/failed instead.
station_outcome run_station(const run_plan& plan, const station_entry& station, const station_programs& programs,
                            bool force);

// True when the station's done record matches what it would be made from now
// and its results are all there.
bool station_is_current(const run_plan& plan, const station_entry& station);

enum class station_state { done, failed, pending };
struct station_status {
  station_state state = station_state::pending;
  station_failure failure;  // when failed
};

// What siteboot found when it made the station's bootstrap file (the null
// used, the values, the null's parameters); nullopt when the table gave the
// file or the station was made before siteboot wrote its facts.
std::optional<siteboot::station_facts> read_station_facts(const run_plan& plan, const station_entry& station);

// The station's facts as siteboot finds them with `year_correlation`,
// without drawing samples (siteboot --facts-only): what the network's rho is
// estimated from before the stations' bootstrap runs. nullopt when the table
// gives the station's bootstrap file or siteboot fails (the station's own run
// then records why).
std::optional<siteboot::station_facts> station_facts_only(const run_plan& plan, const station_entry& station,
                                                          const station_programs& programs, double year_correlation);

// The station's state as its folder records it.
station_status read_station_status(const run_plan& plan, const station_entry& station);

struct station_report {
  const station_entry* station = nullptr;
  station_status status;
};

// The state of every station of the plan, in the order of the table, as the
// run folder records it; a station without a record counts as failed by
// sitenet when `unfinished_as_failed` (after the run), else as pending.
std::vector<station_report> read_station_reports(const run_plan& plan, bool unfinished_as_failed = true);

}  // namespace sitenet
