/*
 * Gathers the stations' result files into one table with a row per station and an entry per hour.
 * read_network_results fixes the hour list first, with the pooled hour last, and the per-hour
 * vectors of each row follow that order. A station then passes through its rank histogram file,
 * its facts and its bootstrap file; trouble in the first two moves it to the failed ones, while
 * trouble in the third only leaves its estimates missing. The q-values come last, since they
 * compare stations with each other.
 */
#include "sitenet/outputs/network_results.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <span>
#include <system_error>

#include "common/any_hour.h"
#include "common/bootstrap_msd_table.h"
#include "common/free_record.h"
#include "common/input_records.h"
#include "common/run_error.h"
#include "common/station.h"
#include "common/text_source.h"
#include "siteboot/station_facts.h"
#include "sitenet/run_directory.h"

namespace sitenet::outputs {
namespace {

// A NaN fails the comparison and so becomes miss too. With miss = -999, 12.5 stays, while -999 and
// 1000 both become -999.
float missing_or_value(float value, float miss) { return std::fabs(value) < std::fabs(miss) ? value : miss; }

// The count column is written as a whole number; a count that did not fit its
// field or is not whole cannot be told apart from damage.
bool whole_count(float total_number, std::int32_t& count) {
  // The range is tested before the cast, which is undefined for a float outside int32; 2147483648
  // is 2^31, the first value too large. The negated form also refuses NaN.
  if (!(total_number >= 0.0f && total_number < 2147483648.0f) || std::trunc(total_number) != total_number) {
    return false;
  }
  count = static_cast<std::int32_t>(total_number);
  return true;
}

// Reads one station's file into `row`; returns the reason it cannot be used,
// or an empty text.
std::string read_station_file(const std::filesystem::path& file, const std::vector<std::int32_t>& hours, float miss,
                              station_row& row) {
  common::text_source source(file.string(), "rank histogram file");
  common::station_fields station;
  common::rank_histogram_values line;
  const auto items = common::rank_histogram_items(station, row.code_in_char, line);
  std::vector<bool> seen(hours.size(), false);
  bool first = true;
  std::string problem;
  // The header line is a bad record, skipped.
  common::for_each_record(source, items, [&] {
    const auto at = std::find(hours.begin(), hours.end(), line.hour);
    // Lines for hours outside the set are passed over, not treated as errors.
    if (at == hours.end()) return true;
    const auto index = static_cast<std::size_t>(at - hours.begin());
    // A repeated hour overwrites the earlier line, so the last one counts.
    hour_result& result = row.hours[index];
    if (!whole_count(line.total_number, result.count)) {
      problem = "rank histogram file '" + file.string() + "': the count of hour " + std::to_string(line.hour) +
                " is no whole number of values";
      return false;
    }
    result.msd = missing_or_value(line.msd, miss);
    // NaN is kept apart from miss here, as missing_or_value would merge them; classify_p_value
    // puts both under no_data.
    result.p_value = std::isnan(line.p_value) ? line.p_value : missing_or_value(line.p_value, miss);
    for (std::size_t bin = 0; bin < common::n_bins; ++bin) result.freq[bin] = missing_or_value(line.freq[bin], miss);
    // The position comes from the first accepted line; later lines do not change it.
    if (first) {
      row.lon = station.lon;
      row.lat = station.lat;
      first = false;
    }
    seen[index] = true;
    return true;
  });
  // Tested before the search for absent hours, because the refused hour was not marked as seen and
  // would otherwise be reported as having no line.
  if (!problem.empty()) return problem;
  for (std::size_t i = 0; i < hours.size(); ++i) {
    if (!seen[i]) {
      return "rank histogram file '" + file.string() + "' holds no line for hour " + std::to_string(hours[i]);
    }
  }
  return "";
}

// The null under which siteboot drew the station's samples (and why, where
// it fell back) and the share of tied values, from the facts file beside its bootstrap file; left unknown
// when there is none (a bootstrap file made without siteboot).
void read_facts(const std::filesystem::path& dir, station_row& row) {
  const std::optional<siteboot::station_facts> facts = siteboot::read_station_facts(dir / bootstrap_facts_name);
  // The row keeps its defaults, an empty null name and a NaN share, which null_fell_back and
  // many_ties both answer with false.
  if (!facts) return;
  row.null_used = siteboot::null_name(facts->null);
  row.null_fallback = facts->null_fallback;
  row.tied_share = facts->tied_share;
  if (facts->year_correlation_from) {
    row.year_correlation = facts->year_correlation;
    row.year_correlation_from = facts->year_correlation_from;
    row.year_correlation_weight = facts->year_correlation_weight;
  }
  row.runs_not_calibrated = facts->runs_not_calibrated;
}

// The p-value estimates of every hour and the any-hour p-value, from the
// columns of the station's bootstrap MSD file. A file that cannot be read
// leaves them missing: the station's other results stand.
void estimate_p_values(const std::filesystem::path& dir, const std::vector<std::int32_t>& hours, float miss,
                       station_row& row) {
  // Filled to full length before anything can fail or return early, because adjust_p_values
  // indexes this vector by hour for every station.
  row.p_estimates.assign(hours.size(), common::p_value_estimate{});
  std::vector<float> observed;
  // An hour without values has no observed MSD, so its number is replaced by miss.
  for (const hour_result& h : row.hours) observed.push_back(h.count == 0 ? miss : h.msd);
  try {
    const common::bootstrap_msd_table table = common::read_bootstrap_msd_table(
        (dir / bootstrap_name).string(), static_cast<std::int32_t>(hours.size() - 1), row.code_in_char);
    if (table.samples == 0) return;
    row.p_estimates = common::column_p_values(table, observed, miss);
    // The pooled entry is last and is left out: with 8 hours in the set, observed holds 9 values
    // and the first 8 are tested.
    row.any_hour = common::any_hour_p_value(table, std::span<const float>(observed).first(hours.size() - 1), miss);
  } catch (const std::exception&) {
    // any_hour_p_value may throw after p_estimates was already set, so the estimates are cleared
    // again and both results stay missing together.
    row.p_estimates.assign(hours.size(), common::p_value_estimate{});
  }
}

// The q-values of each hour over the stations, and what the report counts.
void adjust_p_values(network_results& network, common::fdr_method method) {
  // Must run once, after the last station is added: discoveries are appended per hour, and a
  // station added later would have no q-values.
  for (station_row& s : network.stations) s.q_values.assign(network.hours.size(), std::nan(""));
  for (std::size_t k = 0; k < network.hours.size(); ++k) {
    std::vector<common::p_value_estimate> estimates;
    // Collected in station order, so that q[i] below belongs to stations[i].
    for (const station_row& s : network.stations) estimates.push_back(s.p_estimates[k]);
    const std::vector<double> q = common::q_values(estimates, method);
    for (std::size_t i = 0; i < network.stations.size(); ++i) network.stations[i].q_values[k] = q[i];
    network.discoveries.push_back(common::count_discoveries(estimates, q));
  }
}

}  // namespace

// Relies on the pooled line being the last entry, as read_network_results arranges.
bool without_values(const station_row& station) { return !station.hours.empty() && station.hours.back().count == 0; }

bool null_fell_back(const station_row& station, const network_settings& settings) {
  // An unknown null does not count as a fallback.
  return !station.null_used.empty() && station.null_used != settings.null_model;
}

// The comparison is false for NaN, so a station without facts is not flagged, nor is a share of
// exactly the limit.
bool many_ties(const station_row& station) { return station.tied_share > tied_share_limit; }

// A pooled line whose count is not a whole number is passed over, so it also gives nullopt unless
// another pooled line is good; of several good ones the last counts.
std::optional<std::int32_t> pooled_count(const std::filesystem::path& rank_histogram_file, bool code_in_char) {
  try {
    common::text_source source(rank_histogram_file.string(), "rank histogram file");
    common::station_fields station;
    common::rank_histogram_values line;
    std::optional<std::int32_t> count;
    common::for_each_record(source, common::rank_histogram_items(station, code_in_char, line), [&] {
      std::int32_t n = 0;
      if (line.hour == common::pooled_hour && whole_count(line.total_number, n)) count = n;
      return true;
    });
    return count;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool has_histogram(const hour_result& hour, float miss) {
  return hour.count > 0 && std::fabs(hour.freq[0]) < std::fabs(miss);
}

// The thresholds rise, so the first match is the strictest class: 0.03 fails 0.001 and 0.01 and
// lands in below_005. They are float literals because p is a float: 0.05f is slightly above the
// double 0.05 and would otherwise fall into above_005.
p_value_class classify_p_value(const hour_result& hour, float miss) {
  const float p = hour.p_value;
  if (!has_histogram(hour, miss) || !(std::fabs(p) < std::fabs(miss))) return p_value_class::no_data;
  if (p <= 0.001f) return p_value_class::below_0001;
  if (p <= 0.01f) return p_value_class::below_001;
  if (p <= 0.05f) return p_value_class::below_005;
  return p_value_class::above_005;
}

std::string hour_name(std::int32_t hour) { return (hour >= 0 && hour < 10 ? "0" : "") + std::to_string(hour); }

std::string hour_title(std::int32_t hour) {
  return hour == common::pooled_hour ? "all hours pooled" : hour_name(hour) + " UTC";
}

network_results read_network_results(const network_settings& settings, const std::vector<station_result>& succeeded,
                                     const std::vector<failed_station>& failed) {
  // Checked before any file is read, so a bad hour stops the whole run instead of failing each
  // station. The pooled hour 24 is refused here as well.
  for (const std::int32_t h : settings.hours) {
    if (h < 0 || h > 23)
      throw common::run_error("hour " + std::to_string(h) + " of the hour set lies outside 0 to 23");
  }
  network_results network;
  network.hours = settings.hours;
  std::erase(network.hours, common::pooled_hour);
  // Last place is a rule: without_values takes the last entry as the pooled one, and
  // estimate_p_values drops it by size minus one.
  network.hours.push_back(common::pooled_hour);
  network.failed = failed;

  for (const station_result& station : succeeded) {
    station_row row;
    row.code = station.code;
    row.code_in_char = station.code_in_char;
    row.name = station.name;
    row.dir = station.dir;
    // Sized beforehand because read_station_file writes into row.hours by index.
    row.hours.resize(network.hours.size());
    std::string reason;
    try {
      reason = read_station_file(station.dir / rank_histograms_name, network.hours, settings.miss, row);
      // An exception from the facts file fails the station as well, even though its histograms
      // were read.
      if (reason.empty()) read_facts(station.dir, row);
    } catch (const std::exception& failure) {
      reason = failure.what();
    }
    if (reason.empty()) {
      estimate_p_values(station.dir, network.hours, settings.miss, row);
      network.stations.push_back(std::move(row));
    } else {
      // Joins the failures handed in by the caller, so the list holds both kinds, the caller's
      // first.
      network.failed.push_back({station.code, {"sitenet", 1, reason}});
    }
  }
  // Failed stations have no row by now and take no part in the adjustment.
  adjust_p_values(network, settings.fdr);
  return network;
}

}  // namespace sitenet::outputs
