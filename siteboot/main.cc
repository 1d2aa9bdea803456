// siteboot: the bootstrap MSD file of one station, from null models that keep
// the memory of the station's own values, for sitebins' p-values.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

#include "common/run_error.h"
#include "common/text_fields.h"
#include "siteboot/driver.h"
#include "siteboot/options.h"

namespace {

// Built on each call because the list of nulls comes from null_choices(). This one-line form goes
// only into the wrong-argument messages; --help prints CLI11's own option list, so a new option
// has to be added here by hand as well.
std::string usage() {
  return "siteboot [--samples N] [--seed S] [--null " + siteboot::null_choices() +
         "] [--year-correlation R | --year-correlation-prior R1,A,RHO] [--reference Y1-Y2 [--reference-window DAYS]]"
         " [--threads T] [--facts-only] < param-file";
}

// The numbers of years in this text are written out, while the option help below builds its limits
// from constants. A change to those constants must be repeated here.
constexpr const char* description = R"(siteboot - the bootstrap MSD file of one station for sitebins

siteboot reads the same "&param ... /" group as sitebins, selects and bins the
station's values exactly as sitebins does, and writes the file that the group
names as msd_bootstrap_file (created, or replaced whole): one record per sample
with the station, its longitude and latitude, the sample number, the MSD of
each hour of the set and the pooled MSD. Each sample is what a station whose
quantiles are right would give under the null model:
  independent  every value falls into each of the 100 bins with probability 1/100
  ar1          one Gaussian AR(1) series in time order, phi from the station's
               normal scores (score of bin b: the normal quantile of (b - 0.5) / 100)
  ar1-year     AR(1) within years plus an offset per calendar year, the offsets
               an AR(1) across years, all estimated from the scores (ar1 with
               fewer than three years, those of --reference counted too); their
               correlation rho from one year to the next is --year-correlation;
               else, with a network's --year-correlation-prior, the station's
               own lag-one correlation of its yearly means shrunk toward the
               network's; else the station's own estimate when it has at least
               30 years, else 0 (the report says which)
The same param group serves both programs:
  siteboot < station.param && sitebins < station.param
Standard output gets the values per hour, the null model and its parameters.
The same input, seed, samples and null give the same file on every machine
and with any number of threads.)";

constexpr const char* footer = R"(Exit status: 0 after a run, 1 when a run fails (message "siteboot: ..." on
standard error, and no file written), 2 for a wrong argument.)";

}  // namespace

// Works in three stages: parse the options, convert the ones taken as plain text (null, prior,
// reference years), then run. Wrong arguments return 2 in the first two stages, before anything is
// read from standard input.
int main(int argc, char** argv) {
  siteboot::run_settings settings;
  // hardware_concurrency() may return 0 when the number of cores is unknown, and a run needs at
  // least one thread: 8 cores give 8, 0 gives 1.
  const unsigned cores = std::thread::hardware_concurrency();
  settings.threads = cores > 0 ? static_cast<int>(cores) : 1;
  // CLI11 keeps references to the variables bound below and writes to them during the parse, so
  // this text, like settings, must live until the parse is over.
  std::string null(siteboot::null_name(siteboot::preset_null));

  CLI::App app{description, "siteboot"};
  app.footer(footer);
  app.set_version_flag("--version", std::string("siteboot ") + PROGRAM_VERSION);
  app.add_option("--samples", settings.samples,
                 "number of bootstrap samples (" + std::to_string(siteboot::min_samples) + " to " +
                     std::to_string(siteboot::max_samples) + ")")
      ->check(CLI::Range(siteboot::min_samples, siteboot::max_samples))
      ->default_val(siteboot::preset_samples);
  app.add_option("--seed", settings.seed, "seed of the random streams")->default_val(siteboot::preset_seed);
  // This check keeps unknown names away from the unchecked look-up of the null after the parse.
  app.add_option("--null", null, "null model")
      ->check(CLI::IsMember(siteboot::null_names()))
      ->default_val(null);
  // The pointer is kept so that the prior below can exclude this option: giving both is a parse
  // error.
  CLI::Option* const year_correlation = app.add_option("--year-correlation", settings.year_correlation,
                 "ar1-year: correlation rho of the yearly offsets from one year to the next (0 to " +
                     siteboot::year_correlation_text(siteboot::year_correlation_limit) +
                     "; default: the station's own estimate with at least " +
                     std::to_string(siteboot::own_year_correlation_years) + " years, else 0)")
      ->check(CLI::Range(0.0, siteboot::year_correlation_limit));
  std::string prior;
  // By this formula, A = 0.02 and Y = 50 years give the weight 0.02 / (0.02 + 0.02) = 0.5, half
  // way between the station's r1 and R1. The three numbers arrive as one text and are split after
  // the parse.
  app.add_option("--year-correlation-prior", prior,
                 "ar1-year: a network's prior R1,A,RHO (sitenet estimates it): the station's lag-one correlation r1 "
                 "of its yearly means is shrunk toward the network's mean R1 with weight A / (A + 1/Y), A the "
                 "variance of the stations' true r1, and turned into rho; with fewer than " +
                     std::to_string(siteboot::min_prior_years) + " years the network's RHO")
      ->excludes(year_correlation);
  app.add_option("--threads", settings.threads, "threads (default: one per core)")
      ->check(CLI::Range(1, siteboot::max_threads));
  std::string reference_years;
  std::int32_t reference_window = siteboot::preset_reference_window;
  app.add_option("--reference", reference_years,
                 "Y1-Y2: the quantiles were estimated from these years of the station (siteprep quantiles); each "
                 "sample simulates them too and bins against quantiles estimated from them again");
  // DAYS counts to each side of the day: 15 means 2 * 15 + 1 = 31 days, 0 the day alone. The value
  // takes effect only together with --reference.
  app.add_option("--reference-window", reference_window,
                 "the window of +-DAYS days the quantiles were estimated with (0 to " +
                     std::to_string(siteboot::max_reference_window) + ")")
      ->check(CLI::Range(0, siteboot::max_reference_window))
      ->default_val(siteboot::preset_reference_window);
  app.add_flag("--facts-only", settings.facts_only,
               "write only the station's facts (as in the .facts file) to standard output, and no bootstrap file");
  // CLI11 signals --help and --version by throwing. Both types derive from ParseError, so their
  // handlers must stand before the general one; otherwise a request for help would end as a wrong
  // argument with status 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help() << std::flush;
    // The flush comes before this test because a failed write, to a full disk for example, may
    // show only when the buffer is emptied.
    return std::cout ? 0 : 1;
  } catch (const CLI::CallForVersion&) {
    std::cout << app.version() << "\n" << std::flush;
    return std::cout ? 0 : 1;
  } catch (const CLI::ParseError& error) {
    // The message is printed here instead of through CLI11's exit(), whose own error codes would
    // break the status 2 that the footer promises.
    std::fprintf(stderr, "siteboot: %s; usage: %s\n", error.what(), usage().c_str());
    return 2;
  }
  // Dereferenced without a test: null is either the preset's name or one that IsMember accepted,
  // so null_named must know every name that null_names() lists.
  settings.null = *siteboot::null_named(null);
  // An empty text stands for an option not given, and rho_prior then stays as it was.
  if (!prior.empty()) {
    settings.rho_prior = siteboot::year_correlation_prior_of(prior);
    if (!settings.rho_prior) {
      std::fprintf(stderr,
                   "siteboot: --year-correlation-prior: '%s' is not R1,A,RHO (R1 from -1 to 1, A from 0 to 1, RHO "
                   "from 0 to %s); usage: %s\n",
                   common::shown_text(prior).c_str(),
                   siteboot::year_correlation_text(siteboot::year_correlation_limit).c_str(), usage().c_str());
      return 2;
    }
  }
  if (!reference_years.empty()) {
    // The same exception type means different things here and in the run below: a bad period is a
    // wrong argument and returns 2, so it is caught separately.
    try {
      settings.reference = siteboot::reference_period_of(reference_years, reference_window);
    } catch (const common::run_error& problem) {
      std::fprintf(stderr, "siteboot: --reference: %s; usage: %s\n", problem.what(), usage().c_str());
      return 2;
    }
  }
  // Progress is shown only when standard error is a terminal, which keeps it out of a redirected
  // log.
  settings.show_progress = ::isatty(STDERR_FILENO) != 0;

  try {
    siteboot::run_siteboot(std::cin, settings, std::cout);
    return 0;
  } catch (const std::exception& failure) {
    // Whatever standard exception the run throws, running out of memory included, ends here, and
    // the returned value becomes the exit status.
    return common::report_failure("siteboot", failure);
  }
}
