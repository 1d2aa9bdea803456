// The correlation rho of a station's yearly offsets from one year to the
// next, where its own record is short. Twenty yearly means know their
// lag-one correlation r1 only to about ±0.22, so a station alone cannot
// estimate rho; one rho for a whole network is wrong for stations whose
// offsets persist more or less than the network's. Empirical Bayes takes the
// middle way: the network gives a prior on r1 (its stations' mean and the
// spread of their true r1 about it), and each station's own r1 is shrunk
// toward the mean by how much its record knows against how much the stations
// differ, then turned into rho by year_correlation_rule with the station's
// own spread of yearly means.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace siteboot {

// What a network's stations say of r1, the lag-one correlation of their
// yearly mean scores (each made with rho = 0).
struct year_correlation_prior {
  double lag_one = 0.0;  // the stations' mean r1
  double between = 0.0;  // the variance of their true r1 about it: their r1's variance less the mean of 1/Y
  double rho = 0.0;      // the network's own rho, for a station whose record cannot tell
};

// Where the rho of a model comes from.
enum class year_correlation_source {
  given,          // the caller's
  own_estimate,   // year_correlation_rule on the station's own yearly means
  too_few_years,  // 0: fewer than own_year_correlation_years years and no prior
  shrunk,         // the station's r1 shrunk toward the prior's, then year_correlation_rule
  network,        // the prior's rho: too few years for a lag-one correlation of its own
};

// "given", "own", "too-few-years", "shrunk", "network": as the facts and
// the network's file name the source.
std::string_view year_correlation_source_name(year_correlation_source source);
std::optional<year_correlation_source> year_correlation_source_named(std::string_view name);

// How a run chooses rho: given, or from a network's prior, else the
// station's own with enough years.
struct year_correlation_choice {
  std::optional<double> given;
  std::optional<year_correlation_prior> prior;
};

// A station's r1 and number of yearly means, as the prior is estimated from them.
struct yearly_lag_one {
  double lag_one = 0.0;
  std::int32_t years = 0;
};

// The prior from the stations' r1 by moments: their mean, and their
// variance (over n - 1) less the mean sampling variance 1/Y, at least 0;
// `rho` is left to the caller. Stations with fewer than
// min_prior_years yearly means do not enter. With fewer than two stations
// the between-variance is 0 (every station takes the mean).
year_correlation_prior estimate_year_correlation_prior(std::span<const yearly_lag_one> stations);

// A lag-one correlation of fewer yearly means than this is left to the
// network (year_correlation_rule needs Y > 4).
constexpr std::int32_t min_prior_years = 5;

// The weight of a station's own r1 against the prior's mean: A / (A + 1/Y).
double shrinkage_weight(const year_correlation_prior& prior, std::int32_t years);

// A station's rho and where it comes from; `weight` is that of its own r1
// when shrunk, else 0 (1 for its own estimate).
struct year_correlation_pick {
  double rho = 0.0;
  year_correlation_source from = year_correlation_source::too_few_years;
  double weight = 0.0;
};

// rho for a station with Y yearly means of variance s², residual part r and
// lag-one correlation r1: the given one (clamped to [0, limit]); else with a
// prior, r1 shrunk toward it (the prior's rho with fewer than
// min_prior_years years); else the station's own with at least
// own_year_correlation_years years; else 0.
year_correlation_pick pick_year_correlation(const year_correlation_choice& choice, std::int32_t years,
                                            double lag_one, double year_mean_variance, double residual_share);

// The prior as an argument and a plan's record: "r1,A,rho", each the
// shortest text of its double; nullopt when the text is no such triple (A
// negative, a correlation outside [-1, 1], rho outside [0, 0.95]).
std::string year_correlation_prior_text(const year_correlation_prior& prior);
std::optional<year_correlation_prior> year_correlation_prior_of(std::string_view text);

}  // namespace siteboot
