/*
 * Gathers what is known of a station and its fitted null model, and stores it as a tab-separated
 * text of fact, key and value that can be read back. gather_station_facts fills the part that
 * follows from the series and the model; the remaining fields are left to its caller. facts_text
 * writes the rows and read_station_facts parses them, so a fact added to one needs its counterpart
 * in the other. Facts that do not apply have no row, and the reader then keeps the field's
 * default.
 */
#include "siteboot/station_facts.h"

#include <map>

#include "common/keyed_record.h"
#include "common/number_text.h"
#include "common/run_error.h"
#include "common/text_fields.h"
#include "siteboot/normal_ranks.h"
#include "siteboot/options.h"

namespace siteboot {
namespace {

// Written as the first line and compared whole on reading, so changing it makes existing facts
// files unreadable.
constexpr std::string_view header = "fact\tkey\tvalue";

// The mean normal score of each calendar year, the score of rank bin b being
// the normal quantile of (b - 0.5) / 100 as the null models take it.
std::vector<std::pair<std::int32_t, double>> yearly_mean_scores(const station_series& series) {
  // The map yields the years in ascending order whatever the order of the series. A year enters it
  // only with a value, so the division below never meets n = 0, and years without values are
  // absent.
  std::map<std::int32_t, std::pair<double, std::int64_t>> sums;
  for (std::size_t t = 0; t < series.year.size(); ++t) {
    auto& [sum, n] = sums[series.year[t]];
    // Bins count from 1 and the table from 0: bin 1 takes normal_scores[0], the score at 0.005.
    sum += normal_scores[series.bin[t] - 1];
    ++n;
  }
  std::vector<std::pair<std::int32_t, double>> means;
  for (const auto& [year, sum_and_n] : sums) {
    means.emplace_back(year, sum_and_n.first / static_cast<double>(sum_and_n.second));
  }
  return means;
}

}  // namespace

// tied_share, grid_step, grid_values, rounding_null and runs_not_calibrated are not set here; a
// caller that wants them in the file must fill them in before facts_text.
station_facts gather_station_facts(const common::hour_set& hours, const station_series& series,
                                   const null_model& model) {
  station_facts facts;
  facts.null = model.kind;
  facts.null_fallback = fallback_reason(model);
  const std::vector<std::int64_t> n = values_per_hour(series);
  // n is indexed by slot; the pair stores the hour of the day instead, so the facts can be read
  // without the hour set.
  for (std::int32_t i = 0; i < hours.count; ++i) facts.values_per_hour.emplace_back(hours.members[i], n[i]);
  facts.values = static_cast<std::int64_t>(series.slot.size());
  facts.yearly_mean_scores = yearly_mean_scores(series);
  // Counts the years that have values, not the span: values in 1990, 1991 and 1995 give 3.
  facts.years = static_cast<std::int32_t>(facts.yearly_mean_scores.size());
  facts.phi = model.phi;
  facts.sigma2 = model.sigma2;
  facts.tau2 = model.tau2;
  // For the other nulls year_correlation_from stays untouched, and facts_text takes an unset one
  // as the sign to leave out both rho rows.
  if (model.kind == null_kind::ar1_year) {
    facts.year_correlation_from = model.year_correlation_from;
    facts.year_correlation = model.year_correlation;
    facts.year_correlation_weight = model.year_correlation_weight;
  }
  return facts;
}

// The share is 0 when there are no values, which avoids dividing by zero; 5 tied values of 20 give
// 0.25.
double tied_share(std::int64_t tied_values, std::int64_t values) {
  return values > 0 ? static_cast<double>(tied_values) / static_cast<double>(values) : 0.0;
}

// Appends to the whole name rather than replacing an extension: "a.txt" becomes "a.txt.facts".
std::filesystem::path facts_path(const std::filesystem::path& bootstrap_file) {
  std::filesystem::path path = bootstrap_file;
  path += ".facts";
  return path;
}

// Doubles go through shortest_text, so reading the file gives back the same doubles. Facts without
// a key are written with an empty one, which keeps every row at three fields.
std::string facts_text(const station_facts& facts) {
  std::string text(header);
  text += "\n";
  const auto row = [&](std::string_view fact, const std::string& key, const std::string& value) {
    text += common::keyed_line_text({fact, key, value});
  };
  row("null", "", std::string(null_name(facts.null)));
  for (const auto& [hour, n] : facts.values_per_hour) row("values", std::to_string(hour), std::to_string(n));
  // The total shares the fact name "values" with the hours' rows and is told apart by its key
  // "all".
  row("values", "all", std::to_string(facts.values));
  row("years", "", std::to_string(facts.years));
  row("phi", "", common::shortest_text(facts.phi));
  row("sigma2", "", common::shortest_text(facts.sigma2));
  row("tau2", "", common::shortest_text(facts.tau2));
  for (const auto& [year, mean] : facts.yearly_mean_scores) {
    row("yearly_mean_score", std::to_string(year), common::shortest_text(mean));
  }
  row("tied_share", "", common::shortest_text(facts.tied_share));
  if (!facts.null_fallback.empty()) row("null_fallback", "", facts.null_fallback);
  if (facts.year_correlation_from) {
    row("year_correlation", std::string(year_correlation_source_name(*facts.year_correlation_from)),
        common::shortest_text(facts.year_correlation));
    row("year_correlation_weight", "", common::shortest_text(facts.year_correlation_weight));
  }
  row("value_grid_step", "", common::shortest_text(facts.grid_step));
  row("value_grid_values", "", std::to_string(facts.grid_values));
  row("rounding_null", "", facts.rounding_null ? "1" : "0");
  // Written only when the flag is set; a file without the row reads back as calibrated.
  if (facts.runs_not_calibrated) row("calibration", "", runs_not_calibrated_text);
  return text;
}

// Returns nullopt when read_whole_file yields no text, so a caller can tell that case from a file
// with unusable contents, which throws. Rows may come in any order. A repeated single fact
// overwrites the earlier one, whereas hour and year rows accumulate in file order.
std::optional<station_facts> read_station_facts(const std::filesystem::path& path) {
  const std::optional<std::string> text = common::read_whole_file(path);
  if (!text) return std::nullopt;
  const common::keyed_record record = common::read_keyed_record(*text, true);
  if (record.header != header) {
    throw common::run_error("'" + path.string() + "' is not a facts file of siteboot");
  }
  using common::number_of;
  station_facts facts;
  for (const common::keyed_line& line : record.lines) {
    const std::string where = path.string() + ", line " + std::to_string(line.number);
    const std::vector<std::string>& f = line.fields;
    // Must come before the fields are bound below, as f[2] needs three of them; further fields are
    // ignored.
    if (f.size() < 3) throw common::run_error(where + ": damaged (" + std::to_string(f.size()) + " fields)");
    const std::string& fact = f[0];
    const std::string& key = f[1];
    const std::string& value = f[2];
    // The chain has no final else: a row with an unknown fact name is skipped without an error.
    if (fact == "null") {
      const std::optional<null_kind> null = null_named(value);
      if (!null) throw common::run_error(where + ": no null model '" + value + "'");
      facts.null = *null;
    } else if (fact == "null_fallback") {
      facts.null_fallback = value;
    } else if (fact == "values" && key == "all") {
      facts.values = number_of<std::int64_t>(value, where);
    } else if (fact == "values") {
      facts.values_per_hour.emplace_back(number_of<std::int32_t>(key, where), number_of<std::int64_t>(value, where));
    } else if (fact == "years") {
      facts.years = number_of<std::int32_t>(value, where);
    } else if (fact == "phi") {
      facts.phi = number_of<double>(value, where);
    } else if (fact == "sigma2") {
      facts.sigma2 = number_of<double>(value, where);
    } else if (fact == "tau2") {
      facts.tau2 = number_of<double>(value, where);
    } else if (fact == "tied_share") {
      facts.tied_share = number_of<double>(value, where);
    } else if (fact == "year_correlation") {
      // The key of this row names where rho came from, and the value is rho itself. An unknown
      // source throws, so year_correlation_from is set whenever this row was accepted.
      facts.year_correlation_from = year_correlation_source_named(key);
      if (!facts.year_correlation_from) throw common::run_error(where + ": no source of rho '" + key + "'");
      facts.year_correlation = number_of<double>(value, where);
    } else if (fact == "year_correlation_weight") {
      facts.year_correlation_weight = number_of<double>(value, where);
    } else if (fact == "value_grid_step") {
      facts.grid_step = number_of<double>(value, where);
    } else if (fact == "value_grid_values") {
      facts.grid_values = number_of<std::int64_t>(value, where);
    } else if (fact == "rounding_null") {
      facts.rounding_null = number_of<std::int32_t>(value, where) != 0;
    } else if (fact == "calibration") {
      // Once set, the flag stays set; a calibration row with some other text does not clear it.
      facts.runs_not_calibrated = facts.runs_not_calibrated || value == runs_not_calibrated_text;
    } else if (fact == "yearly_mean_score") {
      facts.yearly_mean_scores.emplace_back(number_of<std::int32_t>(key, where), number_of<double>(value, where));
    }
  }
  return facts;
}

}  // namespace siteboot
