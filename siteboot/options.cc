/*
 * Translates siteboot's option values to text and back, so that a parent program and the run it
 * starts agree on the spelling. The name lookup, the name list and the "|" choices all walk
 * offered_nulls and call null_name, so a null added there appears in all three. A reference period
 * is parsed and range-checked by reference_period_of and written again by reference_years_text.
 * siteboot_arguments builds on these text functions to spell out a whole run.
 */
#include "siteboot/options.h"

#include "common/joined.h"
#include "common/number_text.h"
#include "common/run_error.h"

namespace siteboot {

std::vector<std::string> null_names() {
  std::vector<std::string> names;
  for (const null_kind kind : offered_nulls) names.emplace_back(null_name(kind));
  return names;
}

std::optional<null_kind> null_named(std::string_view name) {
  for (const null_kind kind : offered_nulls) {
    if (null_name(kind) == name) return kind;
  }
  return std::nullopt;
}

std::string null_choices() { return common::joined(offered_nulls, "|", null_name); }

std::string year_correlation_text(double rho) { return common::shortest_text(rho); }

reference_period reference_period_of(std::string_view years, std::int32_t window) {
  // The message quotes the text as given, so it is put together before parsing; the window has a
  // message of its own below.
  const std::string problem = "the reference years '" + std::string(years) +
                              "' are not two years Y1-Y2 with Y1 <= Y2 (as siteprep quantiles --reference takes them)";
  const std::optional<common::year_range> range = common::read_year_range(years);
  if (!range) throw common::run_error(problem);
  reference_period period;
  period.first_year = range->first;
  period.last_year = range->last;
  // Both ends are allowed: 0 and max_reference_window pass, -1 and max_reference_window + 1 throw.
  if (window < 0 || window > max_reference_window) {
    throw common::run_error("the reference window of " + std::to_string(window) + " days lies outside 0 to " +
                            std::to_string(max_reference_window));
  }
  period.window = window;
  return period;
}

std::string reference_years_text(const reference_period& period) {
  return std::to_string(period.first_year) + "-" + std::to_string(period.last_year);
}

std::vector<std::string> siteboot_arguments(const run_settings& settings) {
  // These four are written even at their presets: default settings give --samples 1000, --null
  // ar1-year, --seed 1, --threads 1.
  std::vector<std::string> arguments{"--samples", std::to_string(settings.samples),
                                     "--null",    std::string(null_name(settings.null)),
                                     "--seed",    std::to_string(settings.seed),
                                     "--threads", std::to_string(settings.threads)};
  // At most one of the two correlation options is passed; a fixed rho takes precedence over a
  // prior when both are set.
  if (settings.year_correlation) {
    arguments.insert(arguments.end(), {"--year-correlation", year_correlation_text(*settings.year_correlation)});
  } else if (settings.rho_prior) {
    arguments.insert(arguments.end(),
                     {"--year-correlation-prior", year_correlation_prior_text(*settings.rho_prior)});
  }
  if (settings.reference) {
    arguments.insert(arguments.end(), {"--reference", reference_years_text(*settings.reference), "--reference-window",
                                       std::to_string(settings.reference->window)});
  }
  if (settings.facts_only) arguments.emplace_back("--facts-only");
  return arguments;
}

}  // namespace siteboot
