// sitenet: runs a whole network of stations - bootstrap MSDs, rank histograms,
// the pool over stations - on this machine or as a Slurm job array.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "common/number_text.h"
#include "common/run_error.h"
#include "common/station_table.h"
#include "common/text_fields.h"
#include "siteboot/options.h"
#include "sitenet/driver.h"
#include "sitenet/run_directory.h"
#include "sitepool/parameters.h"
#include "sitepool/pooled_statistics.h"

namespace {

// `text` broken into lines of at most `width` characters at blanks, the
// first starting at column `start`, the others indented by `indent` blanks.
std::string wrapped(const std::string& text, std::size_t width, std::size_t indent, std::size_t start = 0) {
  std::string out;
  std::size_t column = start;
  // True only until the first word is out: that word gets neither a blank nor a line break before
  // it, even when it is wider than the line.
  bool line_empty = true;
  for (const std::string& word : common::split_list(text, ' ')) {
    // The 1 is the blank before the word. At column 70 with a width of 78, a word of 7 characters
    // still fits (70 + 1 + 7 = 78), while one of 8 starts the next line. A word is never cut.
    if (!line_empty && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_empty = false;
  }
  return out;
}

// A file or folder of the run folder and what it holds, as --help lists it;
// a long name on a line of its own.
std::string folder_entry(const std::string& name, const std::string& what) {
  // With its two leading blanks a name may take 20 characters and still leave one blank before the
  // text. So a name of 18 stays beside its text, and one of 19 gets a line of its own.
  constexpr std::size_t what_column = 21;
  const std::string start = "  " + name;
  const std::string head = start.size() < what_column ? start + std::string(what_column - start.size(), ' ')
                                                      : start + "\n" + std::string(what_column, ' ');
  // Either form of the head leaves the cursor at what_column, so the wrapping has to start
  // counting there and not at 0.
  return head + wrapped(what, 78, what_column, what_column) + "\n";
}

// The help text: the station table's columns and the run folder's names as
// the code spells them.
std::string description() {
  using namespace sitenet;
  const auto name = [](std::string_view n) { return std::string(n); };
  const auto folder = [](std::string_view n) { return std::string(n) + "/"; };
  std::string text = R"(sitenet - verify a whole network of stations

Runs, for every station of a table, siteboot (its bootstrap MSDs, unless the
table gives a file) and sitebins (its rank histograms), then joins the
stations of each code kind in the order of the table and runs sitepool over
them. Runs on this machine (--engine local, the default) or as a Slurm job
array (--engine slurm). Running the same command again redoes only the
stations whose inputs or options changed, or that failed or never finished.
A run folder holds one network: a run of another table, template or options
that change results (--samples, --null, --seed, --year-correlation,
--nbins-p, --fdr) is refused, naming the differences; --force starts the
network over in the folder (every station redone, rho estimated anew).
)";
  text += wrapped("Inputs lying in the folder's " + folder(stations_name) + ", " + folder(network_name) + ", " +
                      folder(maps_name) + " or " + folder(slurm_name) + " are refused.",
                  78, 0) +
          "\n\n";
  text += wrapped("Station table: tab-separated, a header line naming the columns " +
                      common::station_columns_text() +
                      "; '#' starts a comment line; paths relative to the table's folder. A code of digits is an "
                      "integer code, a code of three other characters a character code.",
                  78, 0) +
          "\n";
  text += R"(Template: the sitebins "&param ... /" group without infile, quantile_file,
msd_bootstrap_file, outfile, outfile_grads and l_code_in_char.

The run folder DIR:
)";
  text += folder_entry(name(plan_name), "the stations and options of the run, for its tasks");
  text += folder_entry(folder(stations_name) + "<code>/",
                       name(station_param_name) + ", " + name(bootstrap_name) + " and " +
                           name(bootstrap_facts_name) + " (when siteboot made it), " + name(rank_histograms_name) +
                           ", " + name(rank_histograms_grads_name) + " + " + name(rank_histograms_ctl_name) + ", " +
                           name(station_log_name) + ", " + folder(charts_name) + " (--charts), and " +
                           name(done_name) + " (written last) or " + name(failed_name));
  text += folder_entry(folder(network_name) + "integer/, " + folder(network_name) + "character/",
                       name(joined_name) + " and sitepool's outputs (" + name(pool_summary_name) + ", " +
                               name(pool_q_name) + ", " + name(pool_p_values_name) + ", " +
                               name(pool_p_freq_name) + ", " + name(pool_grads_name) + " + " + name(pool_ctl_name) +
                               "), " + name(pool_param_name) + " and " + name(pool_log_name));
  text += folder_entry(name(network_file_name), "every station that ended well, in one NetCDF file");
  text += folder_entry(folder(maps_name), "maps of the stations' p-values, an hour each");
  text += folder_entry(name(report_name), "the network's report page");
  text += folder_entry(name(failed_table_name), "each failed station: program, exit status, message");
  text += folder_entry(folder(slurm_name), "job scripts and job output (Slurm engine)");
  // The 2 is returned by main itself for arguments that do not parse; the 0 and 1 of a finished
  // run come from run_network.
  text += R"(
Exit status: 0 when every station and the pool succeeded; 1 when a station
or the pool failed, or the run was refused (message "sitenet: ..."); 2 for
wrong arguments.)";
  return text;
}

// Joins the arguments into one line of text, which is kept with the run's options. Line breaks and
// tabs become blanks so that the result stays a single line without tabs.
std::string command_line(int argc, char** argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    std::string word = argv[i];
    for (char& c : word) {
      if (c == '\n' || c == '\t') c = ' ';
    }
    // Tested after the replacement above, so a word whose tab has just become a blank is quoted
    // too. An empty word needs its quotes, or it would vanish from the line.
    if (word.empty() || word.find_first_of(" '\"\\$") != std::string::npos) word = common::shell_quoted(word);
    text += (i == 0 ? "" : " ") + word;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{description(), "sitenet"};
  app.set_version_flag("--version", std::string("sitenet ") + PROGRAM_VERSION);
  // Exactly one of the subcommands has to be given; the dispatch at the end relies on it when it
  // takes neither run nor task to mean status.
  app.require_subcommand(1);
  app.get_formatter()->column_width(34);

  // Most options of run write straight into the request. The engine, the null, the fdr and the
  // charts are read as strings first and turned into their fields after the parse.
  sitenet::run_request request;
  std::string charts;
  CLI::App* run = app.add_subcommand("run", "run the network's stations, then pool them");
  run->add_option("--stations", request.stations, "the station table (tab-separated)")->required();
  run->add_option("--template", request.station_template, "the sitebins param group without per-station keys")
      ->required();
  run->add_option("--out", request.out, "the run folder DIR")->required();
  std::string engine = "local";
  // No other word passes, so the conversion after the parse can take whatever is not slurm as
  // local.
  run->add_option("--engine", engine, "local (default) or slurm")
      ->check(CLI::IsMember({"local", "slurm"}));
  // A typed 0 is refused, so a 0 in the request can only mean that the option was not given;
  // run_network then chooses the number from the cores.
  run->add_option("--jobs", request.jobs,
                  "local: worker processes; both engines: stations read at once to estimate rho "
                  "(default: one per core; slurm: at most 4)")
      ->check(CLI::PositiveNumber);
  // When not given it stays 0 and default_per_task chooses: 20 for a network of 5000 stations, 50
  // for one of 50000, and all of them in one task when there are fewer than 20.
  run->add_option("--per-task", request.per_task, "slurm: stations per array task (default: at least 20)")
      ->check(CLI::PositiveNumber);
  // Taken as one string; run_network splits it once before it touches the run folder, so that a
  // string that cannot be split is refused before any work.
  run->add_option("--sbatch-args", request.sbatch_args,
                  "slurm: options for sbatch, e.g. '--partition=compute --time=01:00:00 --account=abc'");
  // Without this flag a Slurm run returns 0 as soon as the jobs are submitted, so its exit status
  // then says nothing about the stations.
  run->add_flag("--wait", request.wait, "slurm: wait for the jobs and end with the summary of a local run");
  // siteboot's own limits: a value it would refuse is refused here, before
  // any station runs.
  run->add_option("--samples", request.options.samples, "siteboot: bootstrap samples per station (default 1000)")
      ->check(CLI::Range(siteboot::min_samples, siteboot::max_samples));
  // Starts as siteboot's preset, so that the lookup by name after the parse also works when the
  // option is not given.
  std::string null(siteboot::null_name(siteboot::preset_null));
  run->add_option("--null", null, "siteboot: null model, ar1-year (default), ar1 or independent")
      ->check(CLI::IsMember(siteboot::null_names()));
  // Stays unset when not given, which differs from a given 0: a given value is used as it is,
  // while an unset one lets the driver keep the earlier plan's or estimate. That it goes only with
  // ar1-year is checked in make_plan, where both options are known.
  run->add_option("--year-correlation", request.options.year_correlation,
                  "siteboot: rho of the yearly offsets of ar1-year, 0 to " +
                      siteboot::year_correlation_text(siteboot::year_correlation_limit) +
                      " (default: estimated once from the network's stations and kept in the run's plan; with "
                      "a group column in the table, a prior per group instead, toward which each station's own is "
                      "shrunk)")
      ->check(CLI::Range(0.0, siteboot::year_correlation_limit));
  run->add_option("--seed", request.options.seed,
                  "the network's seed; each station's siteboot seed is derived from it and its code (default 1)");
  run->add_option("--nbins-p", request.options.nbins_p, "sitepool: bins of the p-value histogram (default 10)")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // The validator sees the text before it is converted, so it parses the number itself.
            // CLI11 takes an empty string as acceptance and any other as the message to show.
            const std::optional<std::int32_t> value = common::parse_whole<std::int32_t>(text);
            if (!value) return "'" + text + "' is not an integer";
            return sitepool::nbins_p_problem(*value);
          },
          "INT in [1 - " + std::to_string(sitepool::max_p_bins) + "]"));
  std::string fdr = "bh";
  run->add_option("--fdr", fdr,
                  "q-values: bh (Benjamini–Hochberg, default; independent or positively dependent stations) or by "
                  "(Benjamini–Yekutieli; any dependence)")
      ->check(CLI::IsMember({"bh", "by"}));
  // The word all has its special meaning only when it stands alone; in a list with other codes it
  // is looked up in the table like any station code.
  run->add_option("--charts", charts, "draw the charts of these stations: CODE,... or all");
  // In the driver this skips the comparison with the folder's earlier plan, keeps that plan's rho
  // from being reused, and queues stations that are up to date.
  run->add_flag("--force", request.force,
                "start the network over: redo every station and estimate rho anew, also in a folder of another "
                "table or options");

  // A task reads its stations and options from the plan in the folder, so it needs only the folder
  // and which share of the work is its own.
  std::string task_out;
  // The value alone cannot tell a typed 0 from no index at all, so the check after the parse asks
  // the option how often it was given.
  std::size_t index = 0;
  bool pool = false;
  CLI::App* task =
      app.add_subcommand("task", "one task of a Slurm job array, or the pool job (used by the job scripts)");
  task->add_option("--out", task_out, "the run folder DIR")->required();
  CLI::Option* index_option =
      task->add_option("--index", index, "the task's index in the array ($SLURM_ARRAY_TASK_ID)");
  CLI::Option* pool_option = task->add_flag("--pool", pool, "join and pool the stations after the array");
  // Giving both is an error of the parse; giving neither is caught right after it.
  index_option->excludes(pool_option);
  pool_option->excludes(index_option);

  std::string status_out;
  CLI::App* status = app.add_subcommand("status", "stations done, failed and pending, and the Slurm jobs' states");
  status->add_option("--out", status_out, "the run folder DIR")->required();

  try {
    app.parse(argc, argv);
    if (task->parsed() && index_option->count() == 0 && !pool) {
      std::fprintf(stderr, "sitenet task: give --index N (a task of the job array) or --pool\n");
      return 2;
    }
  } catch (const CLI::ParseError& problem) {
    // CLI11 throws for --help and --version as well, with exit code 0, and app.exit prints their
    // text. Real errors return 2 in place of the library's own codes, as the help text promises.
    if (problem.get_exit_code() == 0) return app.exit(problem);  // --help, --version
    std::fprintf(stderr, "sitenet: %s; see sitenet --help\n", problem.what());
    return 2;
  }

  try {
    if (run->parsed()) {
      request.options.charts = common::split_list(charts, ',');
      // The membership check on --null lets only known names through, so the lookup has a value to
      // dereference.
      request.options.null = *siteboot::null_named(null);
      request.options.fdr_by = fdr == "by";
      request.engine = engine == "slurm" ? sitenet::engine_kind::slurm : sitenet::engine_kind::local;
      request.options.command_line = command_line(argc, argv);
      return sitenet::run_network(request);
    }
    // run_task dereferences the index whenever pool is false; the check after the parse has made
    // sure that one was given.
    if (task->parsed()) return sitenet::run_task(task_out, pool ? std::nullopt : std::optional(index), pool);
    return sitenet::show_status(status_out);
  } catch (const std::exception& failure) {
    // Refusals by the driver, such as a folder that another command has locked, arrive here as
    // exceptions and become the message and the exit status.
    return common::report_failure("sitenet", failure);
  }
}
