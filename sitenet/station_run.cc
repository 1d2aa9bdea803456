#include "sitenet/station_run.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/input_records.h"
#include "common/keyed_record.h"
#include "common/number_text.h"
#include "common/run_error.h"
#include "common/text_source.h"
#include "common/whole_file.h"
#include "common/text_fields.h"
#include "sitectl/grads_descriptors.h"
#include "sitebins/parameters.h"
#include "siteboot/options.h"
#include "siteboot/station_facts.h"
#include "common/child_process.h"
#include "sitenet/files.h"
#include "sitenet/programs.h"
#include "sitenet/quantile_check.h"
#include "sitenet/run_directory.h"
#include "sitenet/station_template.h"

namespace sitenet {
namespace {

const station_failure unfinished{"sitenet", -1, "not finished: its worker or task stopped before the station was done"};

// "<size>\t<modification time>" of an input, or "missing": enough for the
// next run to see that the file was replaced or changed.
std::string file_stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "missing";
  std::array<char, 64> time{};
  std::snprintf(time.data(), time.size(), "%lld.%09ld", static_cast<long long>(info.st_mtim.tv_sec),
                static_cast<long>(info.st_mtim.tv_nsec));
  return std::to_string(info.st_size) + "\t" + time.data();
}

// An input as its param group names it. sitebins runs in the station's
// folder; the absolute path is kept where it fits in a file name of the
// group (160 characters), else the path from the station's folder.
std::string input_name(const std::filesystem::path& input, const std::filesystem::path& dir, std::string_view what) {
  if (input.string().size() <= common::text_length) return input.string();
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(input, error);
  if (error) {
    // A name longer than the system allows fails this station alone.
    throw common::run_error("the path of the " + std::string(what) + " file '" + common::shown_text(input.string()) +
                            "' cannot be used: " + error.message() + "; move it to a shorter path");
  }
  const std::filesystem::path relative = canonical.lexically_relative(std::filesystem::weakly_canonical(dir, error));
  if (!error && !relative.empty() && relative.string().size() <= common::text_length) return relative.string();
  throw common::run_error("the path of the " + std::string(what) + " file '" + common::shown_text(input.string()) +
                          "' is longer than " + std::to_string(common::text_length) +
                          " characters, the limit of sitebins' file names, also from the " +
                          "station's folder; move it to a shorter path");
}

// The prior of rho of the station's group; nullopt where the plan has none.
std::optional<siteboot::year_correlation_prior> rho_prior_of(const run_plan& plan, const station_entry& s) {
  const auto found = plan.options.rho_priors.find(s.group);
  if (found == plan.options.rho_priors.end()) return std::nullopt;
  return found->second;
}

struct station_paths {
  std::filesystem::path dir;
  bool makes_bootstrap = false;
  sitebins::parameters final_group;      // station.param: the files by their final names
  sitebins::parameters temporary_group;  // the files as the programs write them
};

station_paths paths_of(const run_plan& plan, const station_entry& s) {
  station_paths p;
  p.dir = station_dir(plan.out, s.code);
  p.makes_bootstrap = s.bootstrap.empty();
  sitebins::parameters& f = p.final_group;
  f = plan.station_keys;
  set_file_name(f.infile, input_name(s.series, p.dir, "series"), "series file");
  set_file_name(f.quantile_file, input_name(s.quantiles, p.dir, "quantiles"), "quantiles file");
  set_file_name(f.msd_bootstrap_file,
                p.makes_bootstrap ? std::string(bootstrap_name) : input_name(s.bootstrap, p.dir, "bootstrap"),
                "bootstrap file");
  set_file_name(f.outfile, rank_histograms_name, "rank histogram file");
  set_file_name(f.outfile_grads, rank_histograms_grads_name, "GrADS data file");
  f.l_code_in_char = s.code_in_char;
  p.temporary_group = f;
  const auto temporary = [](std::string_view name) { return common::temporary_name(std::string(name)).string(); };
  // siteboot is given the final name of the bootstrap file, which it writes
  // whole itself, so that what it reports in the log is that name.
  sitebins::parameters& t = p.temporary_group;
  set_file_name(t.outfile, temporary(rank_histograms_name), "rank histogram file");
  set_file_name(t.outfile_grads, temporary(rank_histograms_grads_name), "GrADS data file");
  return p;
}

std::filesystem::path file_of(const station_paths& p, const common::param_text& name) {
  return p.dir / std::string(name.trimmed());
}

// The files that a done station has, beside its records.
std::vector<std::string_view> result_names(const run_plan& plan, const station_paths& p) {
  std::vector<std::string_view> names{station_param_name, rank_histograms_name};
  if (p.makes_bootstrap) names.push_back(bootstrap_name);
  if (plan.station_keys.grads_out) {
    names.push_back(rank_histograms_grads_name);
    names.push_back(rank_histograms_ctl_name);
  }
  return names;
}

// What the station's results are made from: its inputs with their sizes and
// modification times, how its bootstrap file is made, and its whole param
// group (the template's keys included).
std::string done_record(const run_plan& plan, const station_entry& s, const station_paths& p) {
  std::string text = "sitenet station " + s.code + " " + code_kind_name(s.code_in_char) + "\n";
  text += common::keyed_line_text({"input", "series", s.series.string(), file_stamp(s.series)});
  text += common::keyed_line_text({"input", "quantiles", s.quantiles.string(), file_stamp(s.quantiles)});
  if (p.makes_bootstrap) {
    const run_options& o = plan.options;
    std::vector<std::string> fields{"siteboot", "samples " + std::to_string(o.samples),
                                    "null " + std::string(siteboot::null_name(o.null)),
                                    "seed " + std::to_string(station_seed(o.seed, s.code))};
    // Runs whose plan has no rho wrote no such field: they stay up to date.
    if (o.year_correlation) fields.push_back("year_correlation " + siteboot::year_correlation_text(*o.year_correlation));
    // Nor had those before the prior.
    if (const std::optional<siteboot::year_correlation_prior> prior = rho_prior_of(plan, s);
        !o.year_correlation && prior) {
      fields.push_back("year_correlation_prior " + siteboot::year_correlation_prior_text(*prior));
    }
    // Likewise a station without reference years.
    if (const std::optional<siteboot::reference_period> r = reference_of(s)) {
      fields.push_back("reference " + siteboot::reference_years_text(*r) + " window " + std::to_string(r->window));
    }
    text += common::keyed_line_text(fields);
  } else {
    text += common::keyed_line_text({"input", "bootstrap", s.bootstrap.string(), file_stamp(s.bootstrap)});
  }
  // The station's whole group closes the record, as sitebins reads it.
  text += sitebins::write_parameters(p.final_group);
  return text;
}

// The message that failed.tsv shows for a program that stopped, from what it
// wrote to the log from `offset` on: its own diagnostic, else its first line.
std::string failure_message(const std::string& program, const std::filesystem::path& log, std::uintmax_t offset) {
  const std::string text = common::read_whole_file(log).value_or("");
  const std::string_view written = offset < text.size() ? std::string_view(text).substr(offset) : std::string_view();
  const common::logged_message message = common::read_logged_message(program, written);
  return message.diagnostic.empty() ? message.first_line : message.diagnostic;
}

std::uintmax_t size_of(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

struct step_failed {
  station_failure failure;
};

// Runs one program of the station with the param group on its standard
// input; throws step_failed with its exit status and its message.
void run_step(const std::string& name, const common::program_call& call, const std::filesystem::path& log) {
  const std::uintmax_t offset = size_of(log);
  const int status = common::run_logged(call, log);
  if (status != 0) throw step_failed{{name, status, failure_message(name, log, offset)}};
}

void require_output(const std::string& program, const std::filesystem::path& output, const std::filesystem::path& log,
                    std::uintmax_t offset) {
  if (std::filesystem::exists(output)) return;
  // A program that ends with status 0 and no output: what it wrote says why.
  std::string message = failure_message(program, log, offset);
  if (message.empty()) message = "wrote no " + output.filename().string();
  throw step_failed{{program, 0, message}};
}

// The station's code as the first data line of its rank histogram file
// carries it (sitebins takes it from the quantile file); empty when the file
// has no data line.
std::string code_in_rank_histograms(const std::filesystem::path& file, bool code_in_char) {
  const std::string text = common::read_whole_file(file).value_or("");
  common::text_source source = common::text_source::from_text(text);
  common::station_fields station;
  common::rank_histogram_values line;
  bool found = false;
  common::for_each_record(source, common::rank_histogram_items(station, code_in_char, line), [&] {
    found = true;
    return false;
  });
  if (!found) return "";
  return code_in_char ? std::string(station.code.trimmed()) : std::to_string(station.number);
}

bool same_code(const std::string& in_file, const station_entry& s) {
  if (s.code_in_char) return in_file == s.code;
  // Integer codes as numbers: "007" in the table is station 7.
  const std::optional<std::int64_t> a = common::parse_whole<std::int64_t>(in_file),
                                    b = common::parse_whole<std::int64_t>(s.code);
  return a && b && *a == *b;
}

// A station is what its table line says: results of another station (the
// quantile file of another code) must not be pooled under this one's name.
void check_station_code(const std::filesystem::path& rank_histograms, const station_entry& s) {
  const std::string in_file = code_in_rank_histograms(rank_histograms, s.code_in_char);
  if (in_file.empty() || same_code(in_file, s)) return;
  throw step_failed{{"sitenet", 1,
                     "the rank histogram file carries station " + common::shown_text(in_file) + ", but line " +
                         std::to_string(s.line) + " of the station table says " + s.code +
                         " (the code comes from the quantile file: is it another station's?)"}};
}

// The hours of the station's set, which its quantiles are checked at.
std::vector<std::int32_t> hours_of(const run_plan& plan) {
  const common::hour_set hours = station_hours(plan.station_keys);
  return {hours.begin(), hours.end()};
}

void make_station(const run_plan& plan, const station_entry& s, const station_paths& p,
                  const station_programs& programs) {
  const std::filesystem::path& dir = p.dir;
  // Before the bootstrap, which is far dearer: its reference mode holds only
  // for quantiles of siteprep's estimator.
  const std::optional<siteboot::reference_period> reference = reference_of(s);
  if (p.makes_bootstrap && reference) check_reference_quantiles(s, hours_of(plan), *reference);
  const std::filesystem::path log = common::temporary_name(dir / station_log_name);
  // What a killed run left goes first: sitebins writes its GrADS file over in
  // place, and a stale temporary file must never be taken for a new one.
  common::remove_stale_temporaries(dir);
  common::write_whole_file(dir / station_param_name, sitebins::write_parameters(p.final_group));
  const std::string temporary_param = sitebins::write_parameters(p.temporary_group);

  if (p.makes_bootstrap) {
    const run_options& o = plan.options;
    siteboot::run_settings settings;
    settings.samples = o.samples;
    settings.null = o.null;
    settings.seed = station_seed(o.seed, s.code);
    settings.year_correlation = o.year_correlation;
    settings.reference = reference;
    settings.rho_prior = rho_prior_of(plan, s);
    settings.threads = 1;  // the stations are the parallel work
    const common::program_call siteboot{programs.siteboot, siteboot::siteboot_arguments(settings), temporary_param,
                                        dir};
    // An earlier bootstrap file must not pass for one that siteboot did not write.
    remove_file(dir / bootstrap_name);
    remove_file(dir / bootstrap_facts_name);
    const std::uintmax_t offset = size_of(log);
    run_step("siteboot", siteboot, log);
    require_output("siteboot", file_of(p, p.temporary_group.msd_bootstrap_file), log, offset);
  }

  const std::uintmax_t offset = size_of(log);
  run_step("sitebins", {programs.sitebins, {}, temporary_param, dir}, log);
  require_output("sitebins", file_of(p, p.temporary_group.outfile), log, offset);
  check_station_code(file_of(p, p.temporary_group.outfile), s);

  if (plan.station_keys.grads_out) {
    common::write_whole_file(dir / rank_histograms_ctl_name, grads::sitebins_descriptor(p.final_group).text);
    common::move_into_place(file_of(p, p.temporary_group.outfile_grads), dir / rank_histograms_grads_name);
  }
  common::move_into_place(file_of(p, p.temporary_group.outfile), dir / rank_histograms_name);
  common::move_into_place(log, dir / station_log_name);
  common::write_whole_file(dir / done_name, done_record(plan, s, p));
}

void record_failure(const std::filesystem::path& dir, const station_failure& f) {
  const std::filesystem::path log = common::temporary_name(dir / station_log_name);
  std::error_code ignored;
  if (std::filesystem::exists(log, ignored)) common::move_into_place(log, dir / station_log_name);
  common::remove_stale_temporaries(dir);  // the outputs that the failed step left half made
  common::write_whole_file(dir / failed_name,
                           common::keyed_line_text({f.program, std::to_string(f.exit_status), f.message}));
}

}  // namespace

station_programs find_station_programs(const run_plan& plan) {
  station_programs programs;
  programs.sitebins = find_program("sitebins");
  for (const station_entry& s : plan.stations) {
    if (s.bootstrap.empty()) {
      programs.siteboot = find_program("siteboot");
      break;
    }
  }
  return programs;
}

bool station_is_current(const run_plan& plan, const station_entry& station) {
  try {
    const station_paths p = paths_of(plan, station);
    const std::optional<std::string> done = common::read_whole_file(p.dir / done_name);
    if (!done || *done != done_record(plan, station, p)) return false;
    for (const std::string_view name : result_names(plan, p)) {
      if (!std::filesystem::exists(p.dir / name)) return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;  // a path too long: the station fails when it is run
  }
}

station_outcome run_station(const run_plan& plan, const station_entry& station, const station_programs& programs,
                            bool force) {
  if (!force && station_is_current(plan, station)) return station_outcome::up_to_date;
  const std::filesystem::path dir = station_dir(plan.out, station.code);
  try {
    make_folder(dir);
    // The old records go first, so that a station half redone never looks done.
    remove_file(dir / done_name);
    remove_file(dir / failed_name);
    make_station(plan, station, paths_of(plan, station), programs);
    return station_outcome::made;
  } catch (const step_failed& step) {
    record_failure(dir, step.failure);
  } catch (const std::exception& problem) {
    record_failure(dir, {"sitenet", 1, problem.what()});
  }
  return station_outcome::failed;
}

std::optional<siteboot::station_facts> station_facts_only(const run_plan& plan, const station_entry& station,
                                                          const station_programs& programs, double year_correlation) {
  if (!station.bootstrap.empty()) return std::nullopt;
  try {
    const station_paths p = paths_of(plan, station);
    make_folder(p.dir);
    siteboot::run_settings settings;
    settings.null = plan.options.null;
    settings.year_correlation = year_correlation;
    settings.threads = 1;
    settings.facts_only = true;
    const common::captured_run run = common::run_captured(
        {programs.siteboot, siteboot::siteboot_arguments(settings), sitebins::write_parameters(p.final_group), p.dir});
    if (run.exit_status != 0) return std::nullopt;
    const std::filesystem::path facts = common::temporary_name(p.dir / bootstrap_facts_name);
    common::write_whole_file(facts, run.out);
    std::optional<siteboot::station_facts> read = siteboot::read_station_facts(facts);
    remove_file(facts);
    return read;
  } catch (const common::run_error&) {
    return std::nullopt;
  }
}

std::optional<siteboot::station_facts> read_station_facts(const run_plan& plan, const station_entry& station) {
  if (!station.bootstrap.empty()) return std::nullopt;
  const std::filesystem::path facts = station_dir(plan.out, station.code) / bootstrap_facts_name;
  std::error_code error;
  // siteboot's reader opens a stream, which would wait on a FIFO.
  if (std::filesystem::exists(facts, error) && !std::filesystem::is_regular_file(facts, error)) {
    common::read_needed_file(facts);  // throws, naming it
  }
  return siteboot::read_station_facts(facts);
}

station_status read_station_status(const run_plan& plan, const station_entry& station) {
  if (station_is_current(plan, station)) return {station_state::done, {}};
  const std::optional<std::string> failed = common::read_whole_file(station_dir(plan.out, station.code) / failed_name);
  if (!failed) return {station_state::pending, {}};
  // One line: program, exit status and the message, which may hold tabs.
  const common::keyed_record record = common::read_keyed_record(*failed, false);
  if (record.lines.empty() || record.lines.front().fields.size() < 3) {
    const std::string line = record.lines.empty() ? "" : record.lines.front().text;
    return {station_state::failed, {"sitenet", 1, "damaged record: " + line}};
  }
  const common::keyed_line& line = record.lines.front();
  station_status status{station_state::failed, {}};
  status.failure.program = line.fields[0];
  status.failure.exit_status = std::atoi(line.fields[1].c_str());
  status.failure.message = line.after_fields(2);
  return status;
}

std::vector<station_report> read_station_reports(const run_plan& plan, bool unfinished_as_failed) {
  std::vector<station_report> reports;
  reports.reserve(plan.stations.size());
  for (const station_entry& s : plan.stations) {
    station_report r{&s, read_station_status(plan, s)};
    if (unfinished_as_failed && r.status.state == station_state::pending)
      r.status = {station_state::failed, unfinished};
    reports.push_back(std::move(r));
  }
  return reports;
}

}  // namespace sitenet
