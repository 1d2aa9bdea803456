/*
 * Pools the done stations' rank histograms with sitepool, integer codes apart from character
 * codes, each kind in its own network folder. pool_network reads the station reports, writes the
 * table of failed stations, fills the summary's counts and then handles the two kinds in turn.
 * sitepool writes under temporary names, and its outputs take their final names only after it has
 * ended with status 0. A pool that fails is noted in the summary and does not stop the other kind.
 */
#include "sitenet/network_pool.h"

#include <fstream>

#include "common/run_error.h"
#include "common/whole_file.h"
#include "common/text_fields.h"
#include "sitectl/grads_descriptors.h"
#include "sitepool/parameters.h"
#include "common/child_process.h"
#include "sitenet/files.h"
#include "sitenet/outputs/network_results.h"
#include "sitenet/programs.h"
#include "sitenet/run_directory.h"

namespace sitenet {
namespace {

std::string name_of(std::string_view name, bool temporary) {
  return temporary ? common::temporary_name(std::string(name)).string() : std::string(name);
}

// The done stations' rank histogram files one after another, each with its
// header line, as sitepool reads them.
void write_joined_file(const run_plan& plan, const std::vector<const station_entry*>& stations,
                       const std::filesystem::path& joined) {
  // The joined file is committed only after the last station's text, so an unreadable station file
  // throws before that and fails the pool of its code kind.
  common::whole_file_writer out(joined);
  for (const station_entry* s : stations) {
    const std::filesystem::path file = station_dir(plan.out, s->code) / rank_histograms_name;
    const std::optional<std::string> text = common::read_whole_file(file);
    if (!text) throw common::file_error("open", file.string());
    out.write(*text);
  }
  out.commit();
}

// sitepool's own diagnostic in its log, else where to look.
std::string first_message_line(const std::filesystem::path& log) {
  // An unreadable log counts as an empty one. The path given here goes into the message, so the
  // log must already have its final name.
  const common::logged_message message =
      common::read_logged_message("sitepool", common::read_whole_file(log).value_or(""));
  return message.diagnostic.empty() ? "see " + log.string() : message.diagnostic;
}

// Makes one code kind's pool: clean the folder, join the histograms, run sitepool, then move its
// outputs into place. An exception at any step is caught in pool_network.
void pool_code_kind(const run_plan& plan, bool code_in_char, const std::vector<const station_entry*>& stations,
                    const std::filesystem::path& sitepool) {
  const std::filesystem::path dir = network_dir(plan.out, code_in_char);
  make_folder(dir);
  // What a killed run left goes first: sitepool writes its GrADS file over in
  // place, and a stale temporary file must never be taken for a new one.
  common::remove_stale_temporaries(dir);
  write_joined_file(plan, stations, dir / joined_name);
  // Two versions of the parameters are made: the one kept in the folder names the final files,
  // while the one handed to sitepool names the temporary files it is to write.
  const std::string param = sitepool::write_parameters(pool_parameters(plan, code_in_char, false));
  common::write_whole_file(dir / pool_param_name, param);
  const std::filesystem::path log = common::temporary_name(dir / pool_log_name);
  const std::string temporary_param = sitepool::write_parameters(pool_parameters(plan, code_in_char, true));
  const int status = common::run_logged({sitepool, {}, temporary_param, dir}, log);
  if (status != 0) {
    // The log is kept under its final name before the throw, because the message quotes it or
    // points to it, and the next run's clean-up removes temporary files.
    common::move_into_place(log, dir / pool_log_name);
    throw common::run_error("sitepool ended with exit status " + std::to_string(status) + ": " +
                            first_message_line(dir / pool_log_name));
  }
  // The descriptor uses the final names, since it describes the files as they stand after the
  // moves below.
  common::write_whole_file(dir / pool_ctl_name,
                           grads::sitepool_descriptor(pool_parameters(plan, code_in_char, false)).text);
  // Reached only on exit status 0, so a failed sitepool does not replace the outputs of an earlier
  // pool.
  for (const std::string_view name :
       {pool_summary_name, pool_q_name, pool_p_values_name, pool_p_freq_name, pool_grads_name}) {
    common::move_into_place(common::temporary_name(dir / name), dir / name);
  }
  common::move_into_place(log, dir / pool_log_name);
}

// Written even when no station failed: a table with only its header then replaces that of an
// earlier run. Any state other than done gets a row.
void write_failed_table(const run_plan& plan, const std::vector<station_report>& reports) {
  std::string text = "code\tprogram\texit_status\tmessage\n";
  for (const station_report& r : reports) {
    if (r.status.state == station_state::done) continue;
    const station_failure& f = r.status.failure;
    text += r.station->code + "\t" + f.program + "\t" + std::to_string(f.exit_status) + "\t" + f.message + "\n";
  }
  common::write_whole_file(plan.out / failed_table_name, text);
}

}  // namespace

sitepool::parameters pool_parameters(const run_plan& plan, bool code_in_char, bool temporary_names) {
  sitepool::parameters p;
  const auto file = [&](common::param_text& field, std::string_view name) {
    common::assign_text(field, name_of(name, temporary_names));
  };
  // The joined file has its final name in both versions, because it is committed before sitepool
  // starts.
  common::assign_text(p.infile, joined_name);
  file(p.text_output, pool_summary_name);
  file(p.outfile_q, pool_q_name);
  file(p.outfile_p_values, pool_p_values_name);
  file(p.outfile_p_freq, pool_p_freq_name);
  p.grads_out = true;
  file(p.outfile_grads, pool_grads_name);
  p.nbins_p = plan.options.nbins_p;
  const pool_hours hours = pool_hour_set(plan.station_keys);
  p.hour1 = hours.hour1;
  p.hour2 = hours.hour2;
  p.hour_step = hours.hour_step;
  p.l_code_in_char = code_in_char;
  p.miss = plan.station_keys.miss;
  return p;
}

void count_done_stations(const run_plan& plan, network_summary& summary) {
  // Starting from zero lets the function be called again on the same summary without adding up
  // twice. summary.stations must be filled beforehand.
  summary.without_values = 0;
  summary.null_fallbacks = 0;
  summary.many_ties = 0;
  for (const station_report& r : summary.stations) {
    if (r.status.state != station_state::done) continue;
    const station_entry& s = *r.station;
    const std::optional<std::int32_t> count =
        outputs::pooled_count(station_dir(plan.out, s.code) / rank_histograms_name, s.code_in_char);
    // Only a count that was read and is zero enters; an empty optional says nothing about the
    // station.
    if (count && *count == 0) ++summary.without_values;
    try {
      const std::optional<siteboot::station_facts> facts = read_station_facts(plan, s);
      // The three counts are independent, so one station can enter several of them.
      if (facts && facts->null != plan.options.null) ++summary.null_fallbacks;
      if (facts && facts->tied_share > outputs::tied_share_limit) ++summary.many_ties;
    } catch (const std::exception&) {
      // a damaged facts file: the network outputs name it
    }
  }
}

network_summary pool_network(const run_plan& plan) {
  network_summary summary;
  summary.stations = read_station_reports(plan);
  // Index 0 holds the integer codes and index 1 the character codes, each in the order of the
  // reports. The pointers are borrowed from the reports and own nothing.
  std::vector<const station_entry*> done_of_kind[2];
  for (const station_report& r : summary.stations) {
    if (r.status.state == station_state::done) {
      ++summary.done;
      done_of_kind[r.station->code_in_char ? 1 : 0].push_back(r.station);
    } else {
      ++summary.failed;
    }
  }
  write_failed_table(plan, summary.stations);
  count_done_stations(plan, summary);

  // Outside the try below, so an exception here ends the whole step, though the failed table has
  // been written by then.
  const std::filesystem::path sitepool = find_program("sitepool");
  for (const bool code_in_char : {false, true}) {
    const auto& stations = done_of_kind[code_in_char ? 1 : 0];
    if (stations.empty()) {
      // A pool of an earlier run would describe stations that this run does not have.
      std::error_code ignored;
      // The error_code overload does not throw on a file system error, so a folder that cannot be
      // removed does not stop the other kind.
      std::filesystem::remove_all(network_dir(plan.out, code_in_char), ignored);
      continue;
    }
    try {
      pool_code_kind(plan, code_in_char, stations, sitepool);
    } catch (const std::exception& problem) {
      summary.pool_failures.push_back(std::string(code_kind_name(code_in_char)) + " network: " + problem.what());
    }
  }
  return summary;
}

}  // namespace sitenet
