// Benchmarks of siteboot's sampling: values simulated per second under the
// AR(1) nulls (one core, and all cores through the threaded sample loop), and
// the independent null at growing numbers of values, whose cost must not grow;
// and the AR(1) null with reference years re-estimated in every sample.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "common/hour_set.h"
#include "siteboot/null_models.h"
#include "siteboot/sample_msds.h"

namespace {

using namespace siteboot;

// A station of `years` years of hourly values (24 hours in the set), its
// values in time order one step apart, every bin alike.
station_series hourly_station(int years) {
  station_series series;
  series.hour_count = 24;
  for (int y = 0; y < years; ++y) {
    for (int t = 0; t < 365 * 24; ++t) {
      series.slot.push_back(static_cast<std::uint8_t>(t % 24));
      series.bin.push_back(static_cast<std::uint8_t>(1 + (t * 37 + y) % 100));
      series.year.push_back(1971 + y);
      series.step.push_back(static_cast<std::int64_t>(y) * 365 * 24 + t);
    }
  }
  return series;
}

null_model model_of(null_kind kind) {
  null_model model;
  model.kind = kind;
  model.phi = 0.95;
  model.sigma2 = 0.9;
  model.tau2 = 0.1;
  model.year_mean_variance = 0.12;
  model.residual_share = 0.02;
  model.year_correlation = 0.3;
  model.years = 50;
  return model;
}

// One sample of the plan per iteration.
void simulate_samples(benchmark::State& state, const sample_plan& plan) {
  std::vector<std::int64_t> counts(24 * 100);
  sample_workspace work;
  std::uint64_t sample = 0;
  for (auto _ : state) {
    climate::random_stream stream = climate::stream_for_sample(1, ++sample);
    simulate_sample(plan, stream, counts, work);
    benchmark::DoNotOptimize(counts.data());
  }
}

void simulate(benchmark::State& state, null_kind kind) {
  const station_series series = hourly_station(static_cast<int>(state.range(0)));
  const sample_plan plan = plan_samples(model_of(kind), series);
  simulate_samples(state, plan);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(series.slot.size()));
}

void simulate_ar1(benchmark::State& state) { simulate(state, null_kind::ar1); }
void simulate_ar1_year(benchmark::State& state) { simulate(state, null_kind::ar1_year); }

// ar1-year with the quantiles estimated from reference years: of range(0)
// years of hourly values the first three quarters are the reference years,
// simulated with the rest and re-estimated in every sample. Items are the
// values simulated, to compare with simulate_ar1_year.
void simulate_with_reference(benchmark::State& state) {
  const station_series all = hourly_station(static_cast<int>(state.range(0)));
  const std::int32_t first_checked = 1971 + static_cast<std::int32_t>(state.range(0)) * 3 / 4;
  station_series checked;
  reference_values reference;
  reference.step_hours = 1;
  checked.hour_count = reference.series.hour_count = all.hour_count;
  for (std::size_t t = 0; t < all.slot.size(); ++t) {
    station_series& part = all.year[t] < first_checked ? reference.series : checked;
    part.slot.push_back(all.slot[t]);
    part.bin.push_back(all.bin[t]);
    part.year.push_back(all.year[t]);
    part.step.push_back(all.step[t]);
  }
  const sample_plan plan = plan_samples(model_of(null_kind::ar1_year), checked, &reference);
  simulate_samples(state, plan);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.slot.size()));
}

// One sample of the independent null for a station of range(0) values per
// hour (24 hours): 24 × 99 binomial counts, whatever range(0).
void simulate_independent(benchmark::State& state) {
  station_series series;
  series.hour_count = 24;
  sample_plan plan = plan_samples(null_model{}, series);
  for (std::int64_t& n : plan.values_per_hour) n = state.range(0);
  simulate_samples(state, plan);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("samples/s");
}

// The threaded loop over samples, MSDs included: 16 samples of a station of
// ten years of hourly values on range(0) threads, timed by the wall clock.
void sample_loop(benchmark::State& state) {
  const station_series series = hourly_station(10);
  const sample_plan plan = plan_samples(model_of(null_kind::ar1_year), series);
  const common::hour_set hours = common::build_hour_set(0, 23, 1, 23);
  constexpr int samples = 16;
  std::vector<float> rows(samples * 25);
  for (auto _ : state) {
    compute_sample_msds(plan, hours, -9990000.0f, 1, 1, rows, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * samples * static_cast<std::int64_t>(series.slot.size()));
}

}  // namespace

BENCHMARK(sample_loop)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(simulate_ar1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(simulate_ar1_year)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(simulate_with_reference)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(simulate_independent)->RangeMultiplier(100)->Range(100, 100000000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
