/*
 * Picks the correlation of a station's yearly offsets, and pools the r1 of many stations into a
 * prior that a single station can be shrunk toward. pick_year_correlation tries its sources in a
 * fixed order: a given value, then the prior, then the station's own r1 if the record is long
 * enough, and otherwise 0. The estimated prior holds the mean and the between-station variance,
 * which shrinkage_weight sets against the sampling variance 1/years; its rho is not set by the
 * estimate. Priors and source names also have text forms that can be read back.
 */
#include "siteboot/year_correlation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/number_text.h"
#include "common/text_fields.h"
#include "siteboot/null_models.h"

namespace siteboot {

std::string_view year_correlation_source_name(year_correlation_source source) {
  switch (source) {
    case year_correlation_source::given: return "given";
    case year_correlation_source::own_estimate: return "own";
    case year_correlation_source::too_few_years: return "too-few-years";
    case year_correlation_source::shrunk: return "shrunk";
    case year_correlation_source::network: return "network";
  }
  return "";
}

std::optional<year_correlation_source> year_correlation_source_named(std::string_view name) {
  // A new source has to be added here as well as to the switch above, or its name cannot be read
  // back.
  constexpr std::array<year_correlation_source, 5> all{
      year_correlation_source::given, year_correlation_source::own_estimate, year_correlation_source::too_few_years,
      year_correlation_source::shrunk, year_correlation_source::network};
  for (const year_correlation_source source : all) {
    if (year_correlation_source_name(source) == name) return source;
  }
  return std::nullopt;
}

year_correlation_prior estimate_year_correlation_prior(std::span<const yearly_lag_one> stations) {
  year_correlation_prior prior;
  double sum = 0.0, sampling = 0.0;
  std::size_t n = 0;
  for (const yearly_lag_one& s : stations) {
    // The second loop must skip the same stations, since n and the mean are shared by both.
    if (s.years < min_prior_years) continue;
    sum += s.lag_one;
    sampling += 1.0 / static_cast<double>(s.years);
    ++n;
  }
  if (n == 0) return prior;
  prior.lag_one = sum / static_cast<double>(n);
  // One station gives a mean but no spread: n - 1 would be zero, so between keeps its default.
  if (n < 2) return prior;
  // If two stations of 40 years both count, with r1 of 0.1 and 0.5, the mean is 0.3, the squares
  // sum to 0.08 and the sampling variance averages 0.025, so between is 0.055. A negative
  // difference becomes 0.
  double squares = 0.0;
  for (const yearly_lag_one& s : stations) {
    if (s.years < min_prior_years) continue;
    squares += (s.lag_one - prior.lag_one) * (s.lag_one - prior.lag_one);
  }
  // The spread of the stations' r1 is their true spread plus each one's
  // sampling error, whose variance is about 1/Y.
  prior.between = std::max(0.0, squares / static_cast<double>(n - 1) - sampling / static_cast<double>(n));
  return prior;
}

double shrinkage_weight(const year_correlation_prior& prior, std::int32_t years) {
  // Weight 0 means the network's mean is used alone; the negated test sends a NaN variance there
  // too.
  if (years < min_prior_years || !(prior.between > 0.0)) return 0.0;
  // With between 0.055 and 40 years the weight is 0.055 / (0.055 + 0.025) = 0.6875.
  return prior.between / (prior.between + 1.0 / static_cast<double>(years));
}

year_correlation_pick pick_year_correlation(const year_correlation_choice& choice, std::int32_t years,
                                            double lag_one, double year_mean_variance, double residual_share) {
  // A given value wins even when a prior is set, and is only clamped, not passed through
  // year_correlation_rule.
  if (choice.given) {
    return {std::clamp(*choice.given, 0.0, year_correlation_limit), year_correlation_source::given, 0.0};
  }
  if (choice.prior) {
    const year_correlation_prior& prior = *choice.prior;
    // A record this short has no usable r1, so the prior's rho is taken directly.
    if (years < min_prior_years) {
      return {std::clamp(prior.rho, 0.0, year_correlation_limit), year_correlation_source::network, 0.0};
    }
    const double weight = shrinkage_weight(prior, years);
    // A prior mean of 0.3, an own r1 of 0.5 and weight 0.6875 give 0.4375. The rule then uses this
    // in place of r1, still with the station's own variances.
    const double shrunk = prior.lag_one + weight * (lag_one - prior.lag_one);
    return {year_correlation_rule(shrunk, years, year_mean_variance, residual_share), year_correlation_source::shrunk,
            weight};
  }
  if (years >= own_year_correlation_years) {
    return {year_correlation_rule(lag_one, years, year_mean_variance, residual_share),
            year_correlation_source::own_estimate, 1.0};
  }
  return {0.0, year_correlation_source::too_few_years, 0.0};
}

// The field order is the one year_correlation_prior_of reads by position; change both together.
std::string year_correlation_prior_text(const year_correlation_prior& prior) {
  return common::shortest_text(prior.lag_one) + "," + common::shortest_text(prior.between) + "," +
         common::shortest_text(prior.rho);
}

// Gives nullopt unless there are exactly three fields, each parses, and each is in range; values
// out of range are refused, not clamped.
std::optional<year_correlation_prior> year_correlation_prior_of(std::string_view text) {
  const std::vector<std::string> fields = common::split_fields(text, ',');
  if (fields.size() != 3) return std::nullopt;
  const std::optional<double> lag_one = common::parse_whole<double>(fields[0]);
  const std::optional<double> between = common::parse_whole<double>(fields[1]);
  const std::optional<double> rho = common::parse_whole<double>(fields[2]);
  if (!lag_one || !between || !rho) return std::nullopt;
  // The negated comparisons refuse NaN too.
  if (!(*lag_one >= -1.0 && *lag_one <= 1.0) || !(*between >= 0.0 && *between <= 1.0) ||
      !(*rho >= 0.0 && *rho <= year_correlation_limit)) {
    return std::nullopt;
  }
  return year_correlation_prior{*lag_one, *between, *rho};
}

}  // namespace siteboot
