/*
 * Runs the bootstrap from parameters to files: reads the station's inputs and series, estimates
 * the null model, plans the samples, computes their MSDs in batches and writes one record per
 * sample. The helpers phrase the report, show progress and collect the facts. With facts_only the
 * run ends after the model, with the facts on the report stream and before the bootstrap file is
 * opened. Otherwise the bootstrap file is committed first and the facts file written after it.
 */
#include "siteboot/driver.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/bootstrap_msd_file.h"
#include "common/joined.h"
#include "common/run_error.h"
#include "common/status_line.h"
#include "common/whole_file.h"
#include "siteboot/sample_msds.h"
#include "siteboot/station_facts.h"
#include "siteboot/station_values.h"

namespace siteboot {

namespace {

void report_values(std::ostream& report, const common::hour_set& hours, const station_series& series) {
  // n is indexed by position in the set, not by hour: with hours 6 and 18, n[0] belongs to hour 6.
  const std::vector<std::int64_t> n = values_per_hour(series);
  std::vector<std::string> hour_values;
  for (std::int32_t i = 0; i < hours.count; ++i) {
    hour_values.push_back(std::to_string(hours.members[i]) + ": " + std::to_string(n[i]));
  }
  report << "values per hour: " << common::joined(hour_values, ", ")
         << (hours.count == 0 ? "(no hours)" : "") << "; all hours: " << series.slot.size() << "\n";
}

// Which rho the offsets follow, for the report.
std::string year_correlation_origin(const null_model& model) {
  char weight[80];
  // Two decimals, which std::to_string cannot be asked for; only the shrunk case uses the text.
  std::snprintf(weight, sizeof weight, "%.2f", model.year_correlation_weight);
  switch (model.year_correlation_from) {
    case year_correlation_source::given: return " (given)";
    case year_correlation_source::own_estimate:
      return " (the station's own estimate from its " + std::to_string(model.years) + " yearly means)";
    case year_correlation_source::too_few_years:
      return " (fewer than " + std::to_string(own_year_correlation_years) + " years to estimate it)";
    case year_correlation_source::shrunk:
      return " (the station's own lag-one correlation of its " + std::to_string(model.years) +
             " yearly means, weight " + weight + ", shrunk toward the network's)";
    case year_correlation_source::network:
      return " (the network's: " + std::to_string(model.years) + " years are too few for the station's own)";
  }
  // Reached only by a value that none of the cases names.
  return "";
}

void report_model(std::ostream& report, null_kind asked, const null_model& model) {
  char text[200];
  // asked is the null the settings named, model.kind the one estimated. They can differ when too
  // few years forced a fall back to ar1, so the switch goes by model.kind.
  switch (model.kind) {
    case null_kind::independent:
      report << "null model: independent (each value in each of the 100 bins with probability 1/100)\n";
      return;
    case null_kind::ar1:
      if (model.too_few_years) {
        report << "null model: ar1, fallen back from " << null_name(asked) << ": " << fallback_reason(model) << "\n";
      } else {
        report << "null model: ar1 (one AR(1) series in time order)\n";
      }
      std::snprintf(text, sizeof text, "  phi = %.4f\n", model.phi);
      report << text;
      return;
    case null_kind::ar1_year:
      report << "null model: ar1-year (AR(1) within years plus an offset per year), " << model.years << " years"
             << (model.with_reference_years
                     ? " with the reference years (the yearly means of each period about its own mean)"
                     : "")
             << "\n";
      std::snprintf(text, sizeof text, "  phi = %.4f, sigma^2 = %.4f, tau^2 = %.4f, rho = %.4f", model.phi,
                    model.sigma2, model.tau2, model.year_correlation);
      report << text << year_correlation_origin(model) << "\n";
      return;
  }
}

void report_reference(std::ostream& report, const reference_period& period, const station_series& values) {
  report << "quantiles re-estimated in every sample from the reference years " << period.first_year << "-"
         << period.last_year << " (" << values.slot.size() << " values, window +-" << period.window << " days)\n";
}

void show_progress(common::status_line& line, std::int64_t done, std::int64_t total) {
  line.draw("siteboot: [" + std::to_string(done) + "/" + std::to_string(total) + "] samples");
  // done reaches total exactly, because the last batch is cut to the samples left.
  if (done == total) line.keep();
}

void report_rounding(std::ostream& report, const station_rounding& rounding) {
  if (!rounding.applies) return;
  char step[32];
  std::snprintf(step, sizeof step, "%.6g", rounding.step);
  report << "rounding-aware null: the values take " << rounding.grid_values << " distinct values, step " << step
         << "; each simulated value goes through its cell's quantiles onto those values and is binned as sitebins "
            "bins\n";
  if (rounding.runs_stay) {
    report << runs_not_calibrated_text
           << " (runs of equal quantiles that stay put through the year; the p-values cannot be trusted)\n";
  }
}

// The station's facts, as the facts file and --facts-only give them alike.
station_facts facts_of(const station_inputs& inputs, const station_series& series, const null_model& model,
                       const station_rounding& rounding) {
  station_facts facts = gather_station_facts(inputs.hours, series, model);
  // Reads facts.values, so gather_station_facts has to run first.
  facts.tied_share = tied_share(inputs.series_reading.tied_values, facts.values);
  facts.grid_step = rounding.step;
  facts.grid_values = static_cast<std::int64_t>(rounding.grid_values);
  facts.rounding_null = rounding.applies;
  facts.runs_not_calibrated = rounding.runs_stay;
  return facts;
}

}  // namespace

// Throws run_error when the report stream has failed. The report is written as the run goes, so a
// run that stops midway may leave its first lines behind.
void run_siteboot(std::istream& parameters, const run_settings& settings, std::ostream& report) {
  station_inputs inputs = read_station_inputs(parameters);
  const station_series series = read_station_series(inputs);

  // The reference years estimate the null too, with the checked years.
  const std::optional<reference_values> reference =
      settings.reference ? std::optional(read_reference_values(inputs, *settings.reference)) : std::nullopt;
  const null_model model =
      estimate_null_model(settings.null, series, year_correlation_choice{settings.year_correlation, settings.rho_prior},
                          reference ? &*reference : nullptr);
  if (settings.facts_only) {
    // Flushing before the test brings out a write error that a buffer would still hide.
    report << facts_text(facts_of(inputs, series, model, rounding_of_station(inputs, nullptr))) << std::flush;
    if (!report) throw common::run_error("cannot write standard output");
    return;
  }
  report_values(report, inputs.hours, series);
  report_model(report, settings.null, model);
  if (reference) report_reference(report, *settings.reference, reference->series);
  report.flush();
  station_rounding rounding = rounding_of_station(inputs, reference ? &*reference : nullptr);
  report_rounding(report, rounding);
  // Null without reference years. The pointer leads into reference, which is declared before plan
  // and so outlives it.
  const reference_values* const reference_years = reference ? &*reference : nullptr;
  // Only the rounding member is moved from; facts_of still reads step, grid_values, applies and
  // runs_stay after the samples are written.
  const sample_plan plan = rounding.applies
                               ? plan_samples_on_grid(model, series, reference_years, std::move(rounding.rounding))
                               : plan_samples(model, series, reference_years);

  const std::string path(inputs.parameters.msd_bootstrap_file.trimmed());
  common::whole_file_writer file(path);
  // Samples in batches, written in order as each batch is done, so that
  // memory stays small whatever the number of samples.
  const std::size_t row_size = static_cast<std::size_t>(inputs.hours.count) + 1;
  const std::int64_t batch = 4096;
  std::vector<float> rows;
  std::string text;
  common::status_line progress(settings.show_progress);
  for (std::int64_t first = 1; first <= settings.samples; first += batch) {
    // With 10000 samples the batches start at 1, 4097 and 8193 and hold 4096, 4096 and 1808
    // samples.
    const std::int64_t count = std::min(batch, settings.samples - first + 1);
    // Resizes and zeroes the rows, so the short last batch keeps nothing of the batch before.
    rows.assign(static_cast<std::size_t>(count) * row_size, 0.0f);
    // first is the run-wide number of the batch's first sample, the same numbering the records get
    // below, so no batch starts again from 1.
    compute_sample_msds(plan, inputs.hours, inputs.parameters.miss, settings.seed, first, rows, settings.threads);
    text.clear();
    for (std::int64_t i = 0; i < count; ++i) {
      // Row i starts at i * row_size: with two hours a row is 3 floats, and the third record of
      // the second batch is sample 4099, from floats 6 to 8.
      common::append_bootstrap_record(text, inputs.quantiles.station, inputs.parameters.l_code_in_char, first + i,
                                      std::span<const float>(rows).subspan(static_cast<std::size_t>(i) * row_size, row_size));
    }
    file.write(text);
    show_progress(progress, first + count - 1, settings.samples);
  }
  // A facts file describes the bootstrap file beside it: the old one goes
  // before the new samples take their place.
  std::error_code ignored;
  // The error_code overload does not throw, so a failed removal does not stop the run. Should the
  // commit then fail, the removed facts cannot be taken for those of other samples.
  std::filesystem::remove(facts_path(path), ignored);
  // An exception in an earlier batch leaves the function before this call, so a partial set of
  // samples is never committed.
  file.commit();
  common::write_whole_file(facts_path(path), facts_text(facts_of(inputs, series, model, rounding)));
  report << "wrote " << settings.samples << " samples (seed " << settings.seed << ") to '" << path << "'\n";
  report.flush();
  if (!report) throw common::run_error("cannot write standard output");
}

}  // namespace siteboot
