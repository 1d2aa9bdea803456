/*
 * Compares paths and file types before a run and throws run_error at the first conflict; nothing
 * is created or changed here. The three checks are independent. One keeps the user's inputs out of
 * the places the run writes, one tells a folder of an earlier run from a stranger's, and one looks
 * at the kind of each file the run keeps. The first works on path text, with links as given and
 * then followed, while the other two ask the file system.
 */
#include "sitenet/run_folder.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/run_error.h"
#include "common/text_fields.h"
#include "sitenet/run_directory.h"

namespace sitenet {
namespace {

// The folders of DIR that the run fills, and its own files in DIR.
constexpr std::string_view own_folders[] = {stations_name, network_name, maps_name, slurm_name};
// The lock is listed here although top_level_names leaves it out, so an input called .lock in the
// run folder is refused as well.
constexpr std::string_view own_files[] = {plan_name, failed_table_name, network_file_name, report_name, lock_name};

bool lies_in(const std::filesystem::path& file, const std::filesystem::path& folder) {
  // The comparison goes by path components, not by text prefix: from /r/stations, the file
  // /r/stations/A/x is A/x and lies inside, while /r/stations2/x is ../stations2/x and does not.
  // The folder itself gives "." and does not count. Both paths must be absolute and normalised for
  // this to hold.
  const std::filesystem::path relative = file.lexically_relative(folder);
  return !relative.empty() && relative != "." && *relative.begin() != "..";
}

// Where `file` lies among the run's places in `out`: its path from `out`, or
// nullopt when it lies apart from them.
std::optional<std::filesystem::path> own_place_of(const std::filesystem::path& file, const std::filesystem::path& out) {
  for (const std::string_view folder : own_folders) {
    if (lies_in(file, out / folder)) return file.lexically_relative(out);
  }
  for (const std::string_view name : own_files) {
    if (file == out / name) return std::filesystem::path(name);
  }
  return std::nullopt;
}

// The path with its links followed, or nullopt when the system cannot say
// (a name too long): the station then fails on it, not the run.
std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) {
  std::error_code error;
  // The weak form accepts a path whose last parts do not exist yet, so a run folder still to be
  // made can be resolved.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  if (error) return std::nullopt;
  return canonical;
}

void check_input(const std::string& what, const std::filesystem::path& input, const std::filesystem::path& out,
                 const std::optional<std::filesystem::path>& resolved_out, const std::filesystem::path& out_as_given) {
  // Both comparisons are needed. The path as given catches a link that stands among the run's
  // files but points elsewhere; the resolved one catches a file reached from outside through a
  // link, or a run folder that is itself named through one.
  std::optional<std::filesystem::path> place = own_place_of(std::filesystem::absolute(input).lexically_normal(), out);
  if (!place && resolved_out) {
    if (const std::optional<std::filesystem::path> file = resolved(input)) place = own_place_of(*file, *resolved_out);
  }
  if (!place) return;
  throw common::run_error(what + " is '" + common::shown_text(place->string()) + "' in the run folder '" +
                          common::shown_text(out_as_given.string()) +
                          "', where sitenet writes its own files; choose another --out, or move the file");
}

// Refuses what stands at `path` unless it is absent or a regular file
// (links followed).
void require_regular_or_absent(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;  // absent (or unreachable: the write names why)
  // A link whose target is missing passes here, as stat then fails. Neither call opens the file,
  // so a FIFO cannot block the check itself.
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return;
  throw common::run_error("'" + path.string() +
                          "' is not a regular file (a FIFO, a device or a folder), where sitenet keeps a file of its "
                          "run; remove it");
}

}  // namespace

void check_inputs_outside(const run_plan& plan, const std::filesystem::path& out, const std::filesystem::path& table,
                          const std::filesystem::path& station_template) {
  const std::optional<std::filesystem::path> resolved_out = resolved(plan.out);
  for (const station_entry& s : plan.stations) {
    for (const auto& [what, path] : {std::pair<const char*, const std::filesystem::path*>{"series", &s.series},
                                     {"quantile", &s.quantiles},
                                     {"bootstrap", &s.bootstrap}}) {
      // An empty path means that the station has no such file.
      if (path->empty()) continue;
      check_input(std::string("the ") + what + " file of station " + s.code, *path, plan.out, resolved_out, out);
    }
  }
  check_input("the station table", table, plan.out, resolved_out, out);
  check_input("the template", station_template, plan.out, resolved_out, out);
}

// A plan or a lock alone is enough to accept the folder. Otherwise the first of the run's folder
// names found there refuses it; an empty or absent folder passes, as does one holding only
// unrelated files.
void check_folder_of_a_run(const std::filesystem::path& out) {
  std::error_code error;
  for (const std::string_view mark : {plan_name, lock_name}) {
    // symlink_status does not follow links, so even a dangling link counts as present.
    if (std::filesystem::exists(std::filesystem::symlink_status(out / mark, error))) return;
  }
  for (const std::string_view folder : own_folders) {
    if (!std::filesystem::exists(std::filesystem::symlink_status(out / folder, error))) continue;
    throw common::run_error("the folder '" + common::shown_text(out.string()) + "' already holds " +
                            std::string(folder) +
                            "/, but no run of sitenet (no plan): a run would write into it; choose another --out");
  }
}

void check_own_files(const run_plan& plan) {
  for (const std::string_view name : top_level_names) require_regular_or_absent(plan.out / name);
  for (const station_entry& s : plan.stations) {
    const std::filesystem::path dir = station_dir(plan.out, s.code);
    for (const std::string_view name :
         {station_param_name, bootstrap_name, bootstrap_facts_name, rank_histograms_name, rank_histograms_grads_name,
          rank_histograms_ctl_name, station_log_name, done_name, failed_name}) {
      require_regular_or_absent(dir / name);
    }
  }
  // Both code kinds are checked whatever the stations use; a folder not made yet passes, since its
  // files are absent.
  for (const bool code_in_char : {false, true}) {
    const std::filesystem::path dir = network_dir(plan.out, code_in_char);
    for (const std::string_view name : {joined_name, pool_param_name, pool_summary_name, pool_q_name,
                                        pool_p_values_name, pool_p_freq_name, pool_grads_name, pool_ctl_name,
                                        pool_log_name}) {
      require_regular_or_absent(dir / name);
    }
  }
}

}  // namespace sitenet
