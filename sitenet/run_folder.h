// The checks that keep a run folder sitenet's own: what it writes never
// lands on a user's file, and what it reads back is what it wrote.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "sitenet/plan.h"
#include "sitenet/run_directory.h"

namespace sitenet {

// The files that a run writes in DIR itself, a folder that the user named and
// that may hold other files: only their temporaries are cleared there.
inline constexpr std::string_view top_level_names[] = {plan_name, failed_table_name, network_file_name, report_name};

// Refuses (run_error naming the station and the file) inputs that lie where
// the run writes: a station's series, quantile or bootstrap file, the table
// or the template inside DIR/stations/, DIR/network/, DIR/maps/ or
// DIR/slurm/, or being one of the run's files in DIR. Paths are compared as
// given and with their links followed. `out` is DIR as the user named it,
// for the message.
void check_inputs_outside(const run_plan& plan, const std::filesystem::path& out,
                          const std::filesystem::path& table, const std::filesystem::path& station_template);

// Refuses a folder DIR that holds stations/, network/, maps/ or slurm/ but
// no plan and no lock of a run: those folders are someone else's, and a run
// would write into them.
void check_folder_of_a_run(const std::filesystem::path& out);

// Refuses, naming the path, anything but a regular file (or a link to one)
// standing where the run keeps a file that it reads back or replaces: a FIFO
// would make a read wait forever, and a folder or a device is no record.
void check_own_files(const run_plan& plan);

}  // namespace sitenet
