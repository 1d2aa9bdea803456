#include "siteboot/null_models.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "siteboot/binomial.h"
#include "siteboot/normal_deviates.h"
#include "siteboot/normal_ranks.h"

namespace siteboot {

namespace {

constexpr int bins = 100;

double clamp_phi(double phi) { return std::clamp(phi, -phi_limit, phi_limit); }

// Deviations whose squares sum to less than this per value are rounding
// left over from equal scores: the series has no variation to correlate.
constexpr double no_variation = 1e-20;

// Each value's calendar year as an index 0, 1, ... in ascending year order.
std::vector<std::uint32_t> year_indices(const station_series& series, std::int32_t& year_count) {
  std::map<std::int32_t, std::uint32_t> index;
  for (const std::int32_t y : series.year) index.emplace(y, 0);
  std::uint32_t next = 0;
  for (auto& entry : index) entry.second = next++;
  year_count = static_cast<std::int32_t>(next);
  std::vector<std::uint32_t> result(series.year.size());
  for (std::size_t t = 0; t < series.year.size(); ++t) result[t] = index[series.year[t]];
  return result;
}

null_model estimate_ar1(const station_series& series) {
  null_model model;
  model.kind = null_kind::ar1;
  const std::size_t n = series.bin.size();
  if (n < 2) return model;
  double mean = 0.0;
  for (const std::uint8_t b : series.bin) mean += normal_scores[b - 1];
  mean /= static_cast<double>(n);
  double sum_squares = 0.0;
  double sum_lagged = 0.0;
  for (std::size_t t = 0; t < n; ++t) {
    const double d = normal_scores[series.bin[t] - 1] - mean;
    sum_squares += d * d;
    if (t + 1 < n) sum_lagged += d * (normal_scores[series.bin[t + 1] - 1] - mean);
  }
  model.phi = sum_squares > no_variation * static_cast<double>(n) ? clamp_phi(sum_lagged / sum_squares) : 0.0;
  return model;
}

null_model estimate_ar1_year(const station_series& series) {
  std::int32_t year_count = 0;
  const std::vector<std::uint32_t> year = year_indices(series, year_count);
  if (year_count < 3) {
    null_model model = estimate_ar1(series);
    model.years = year_count;
    model.too_few_years = true;
    return model;
  }
  null_model model;
  model.kind = null_kind::ar1_year;
  model.years = year_count;
  const std::size_t n = series.bin.size();
  std::vector<double> year_sum(year_count, 0.0);
  std::vector<std::int64_t> year_n(year_count, 0);
  for (std::size_t t = 0; t < n; ++t) {
    year_sum[year[t]] += normal_scores[series.bin[t] - 1];
    ++year_n[year[t]];
  }
  std::vector<double> year_mean(year_count);
  for (std::int32_t y = 0; y < year_count; ++y) year_mean[y] = year_sum[y] / static_cast<double>(year_n[y]);

  double sum_squares = 0.0;
  double sum_lagged = 0.0;
  for (std::size_t t = 0; t < n; ++t) {
    const double r = normal_scores[series.bin[t] - 1] - year_mean[year[t]];
    sum_squares += r * r;
    if (t + 1 < n && year[t + 1] == year[t]) {
      sum_lagged += r * (normal_scores[series.bin[t + 1] - 1] - year_mean[year[t]]);
    }
  }
  const bool varies = sum_squares > no_variation * static_cast<double>(n);
  model.phi = varies ? clamp_phi(sum_lagged / sum_squares) : 0.0;
  model.sigma2 = varies ? sum_squares / static_cast<double>(n) : 0.0;

  // The yearly means around their own grand mean: a constant shift of the
  // whole series does not enter.
  double grand_mean = 0.0;
  for (const double m : year_mean) grand_mean += m;
  grand_mean /= year_count;
  double spread = 0.0;
  double expected_from_residuals = 0.0;
  const double persistence = (1.0 + model.phi) / (1.0 - model.phi);
  for (std::int32_t y = 0; y < year_count; ++y) {
    spread += (year_mean[y] - grand_mean) * (year_mean[y] - grand_mean);
    expected_from_residuals += model.sigma2 / static_cast<double>(year_n[y]) * persistence;
  }
  spread /= year_count - 1;
  expected_from_residuals /= year_count;
  model.tau2 = spread > no_variation ? std::max(0.0, spread - expected_from_residuals) : 0.0;
  model.year_mean_variance = spread > no_variation ? spread : 0.0;
  model.residual_share = expected_from_residuals;
  if (model.sigma2 + model.tau2 <= 0.0) model.sigma2 = 1.0;  // every value in one bin: no memory to copy
  return model;
}

struct sample_sds {
  double start, innovation, offset;
};

// The variance of Y yearly means is s² (Y - 1) / chi²(Y - 1) as likely as
// the observed s² is under it; chi² is the sum of Y - 1 squared deviates of
// the sample's own stream. Units as in plan_samples: the sample's sigma² +
// tau²* is the whole series' variance.
sample_sds draw_sample_sds(const sample_plan& plan, random_stream& stream, const ziggurat_tables& z) {
  const std::int32_t freedom = plan.year_count - 1;
  double chi2 = 0.0;
  for (std::int32_t k = 0; k < freedom; ++k) {
    const double d = standard_normal(stream, z);
    chi2 += d * d;
  }
  if (plan.year_mean_variance <= 0.0 || chi2 <= 0.0) return {plan.start_sd, plan.innovation_sd, plan.offset_sd};
  const double variance = static_cast<double>(freedom) * plan.year_mean_variance / chi2;
  const double tau2 = std::max(0.0, variance - plan.residual_share);
  const double total = plan.sigma2 + tau2;
  const double start = std::sqrt(plan.sigma2 / total);
  return {start, start * std::sqrt(1.0 - plan.phi * plan.phi), std::sqrt(tau2 / total)};
}

}  // namespace

std::vector<std::int64_t> values_per_hour(const station_series& series) {
  std::vector<std::int64_t> n(series.hour_count, 0);
  for (const std::uint8_t s : series.slot) ++n[s];
  return n;
}

std::string_view null_name(null_kind kind) {
  switch (kind) {
    case null_kind::independent: return "independent";
    case null_kind::ar1: return "ar1";
    case null_kind::ar1_year: return "ar1-year";
  }
  return "";
}

null_model estimate_null_model(null_kind kind, const station_series& series) {
  switch (kind) {
    case null_kind::independent: return null_model{};
    case null_kind::ar1: return estimate_ar1(series);
    case null_kind::ar1_year: return estimate_ar1_year(series);
  }
  return null_model{};
}

sample_plan plan_samples(const null_model& model, const station_series& series) {
  sample_plan plan;
  plan.kind = model.kind;
  plan.hour_count = series.hour_count;
  plan.values_per_hour = values_per_hour(series);
  if (model.kind == null_kind::independent) return plan;
  plan.slot = series.slot;
  plan.phi = model.phi;
  const std::uint32_t n = static_cast<std::uint32_t>(series.slot.size());
  if (model.kind == null_kind::ar1) {
    plan.start_sd = 1.0;
    plan.offset_sd = 0.0;
    if (n > 0) plan.runs.push_back({0, n, 0});
    plan.year_count = 0;
  } else {
    const double total = model.sigma2 + model.tau2;
    plan.start_sd = std::sqrt(model.sigma2 / total);
    plan.offset_sd = std::sqrt(model.tau2 / total);
    plan.sigma2 = model.sigma2;
    plan.year_mean_variance = model.year_mean_variance;
    plan.residual_share = model.residual_share;
    const std::vector<std::uint32_t> year = year_indices(series, plan.year_count);
    for (std::uint32_t t = 0; t < n; ++t) {
      if (plan.runs.empty() || plan.runs.back().year_index != year[t]) {
        plan.runs.push_back({t, t + 1, year[t]});
      } else {
        plan.runs.back().end = t + 1;
      }
    }
  }
  plan.innovation_sd = plan.start_sd * std::sqrt(1.0 - plan.phi * plan.phi);
  return plan;
}

void simulate_sample(const sample_plan& plan, random_stream& stream, std::span<std::int64_t> counts,
                     std::vector<double>& offsets) {
  std::fill(counts.begin(), counts.end(), 0);
  if (plan.kind == null_kind::independent) {
    for (std::int32_t h = 0; h < plan.hour_count; ++h) {
      add_uniform_multinomial(stream, plan.values_per_hour[h], counts.subspan(static_cast<std::size_t>(h) * bins, bins));
    }
    return;
  }
  const ziggurat_tables& z = ziggurat();
  const rank_grid& grid = normal_rank_grid();
  double start_sd = plan.start_sd;
  double innovation_sd = plan.innovation_sd;
  // The sample's own tau² first, then the offsets of all years in year
  // order, then the series.
  offsets.assign(plan.year_count > 0 ? plan.year_count : 1, 0.0);
  if (plan.kind == null_kind::ar1_year) {
    const sample_sds sds = draw_sample_sds(plan, stream, z);
    start_sd = sds.start;
    innovation_sd = sds.innovation;
    for (double& a : offsets) a = sds.offset * standard_normal(stream, z);
  }
  if (plan.runs.empty()) return;
  const std::uint8_t* const slot = plan.slot.data();
  std::int64_t* const count = counts.data();
  const double phi = plan.phi;
  double e = start_sd * standard_normal(stream, z);
  bool first = true;
  for (const sample_plan::year_run& run : plan.runs) {
    const double a = offsets[run.year_index];
    std::uint32_t t = run.begin;
    if (first) {
      // The first value is the stationary start itself.
      ++count[slot[t] * bins + rank_bin(a + e, grid) - 1];
      ++t;
      first = false;
    }
    for (; t < run.end; ++t) {
      e = phi * e + innovation_sd * standard_normal(stream, z);
      ++count[slot[t] * bins + rank_bin(a + e, grid) - 1];
    }
  }
}

}  // namespace siteboot
