/*
 * Simulates stations whose climate is known and sends them down siteboot's path to see how often
 * the null is rejected. A simulated series gets a null model, the model becomes a sample plan, and
 * p_values_of_plan turns the plan's bootstrap MSDs into one p-value per hour and a pooled one.
 * Smooth stations, stations binned against re-estimated quantiles, and rounded stations each have
 * a simulator of their own. The judge functions gather the stations' p-values into shares and
 * distances from uniform. Station s is made from seed * 1000 + s, so a network can be simulated
 * twice with the same values.
 */
#include "tests/siteboot/simulated_network.h"

#include <algorithm>
#include <cmath>

#include "common/any_hour.h"
#include "siteboot/normal_deviates.h"
#include "siteboot/normal_ranks.h"
#include "siteboot/sample_msds.h"
#include "siteboot/station_facts.h"
#include "siteboot/time_grid.h"
#include "climate/seasonal_quantiles.h"
#include "sitebins/observations.h"
#include "sitebins/quantile_table.h"
#include "siteboot/station_values.h"
#include "sitenet/network_year_correlation.h"

namespace siteboot {

namespace {

// The quantile table, the binning, the MSDs and the any-hour p-value must all be given this same
// marker for a missing value.
constexpr float miss = -9990000.0f;

// Kolmogorov-Smirnov distance of p-values from the uniform distribution.
double ks_distance(std::vector<double> p) {
  // The formula below needs the p-values in rising order; p is the function's own copy, so the
  // caller's order stays.
  std::sort(p.begin(), p.end());
  const double n = static_cast<double>(p.size());
  double d = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    // The empirical distribution jumps at each p-value, so the distance is taken on both sides of
    // the jump. For 0.2 and 0.5 the terms are 0.2 and 0.3, then 0 and 0.5, which gives 0.5.
    // Without p-values the loop is passed over and the distance is 0.
    d = std::max({d, p[i] - static_cast<double>(i) / n, static_cast<double>(i + 1) / n - p[i]});
  }
  return d;
}

// Whether the layout keeps a value: gaps are stretches of two days missing,
// starting at about one day in 30, and one value in ten missing alone.
bool kept(record_layout layout, int hour, bool in_missing_stretch, climate::random_stream& stream) {
  switch (layout) {
    case record_layout::complete:
    case record_layout::sorted_by_hour: return true;
    case record_layout::daily_at_noon: return hour == 12;
    // Inside a stretch the && skips the draw, so the stream moves on only for values that may
    // still be kept. Swapping the two conditions would change the later values of the station.
    case record_layout::with_gaps: return !in_missing_stretch && climate::uniform_closed_open(stream) >= 0.1;
  }
  return true;
}

}  // namespace

// Adds a yearly offset, an AR(1) part of variance 1 and an optional slow part, divides by their
// joint sd, then scales, shifts and bins the value against the normal ranks. With scale 1 and
// shift 0 the value is standard normal however the parts are mixed, so the null holds; scale and
// shift are what break it.
station_series simulate_station(const station_climate& climate, std::uint64_t seed) {
  constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The stations draw from seeds far from those of the bootstrap samples.
  climate::random_stream stream = climate::stream_for_sample(seed, 1u << 31);
  const ziggurat_tables& z = ziggurat();
  const rank_grid& grid = normal_rank_grid();
  const double total_sd =
      std::sqrt(1.0 + climate.offset_sd * climate.offset_sd + climate.slow_sd * climate.slow_sd);
  const double slow_steps = climate.slow_days * 4.0;  // the time scale on the six-hour grid
  const double rho = climate.year_correlation;
  station_series series;
  series.hour_count = 4;
  // The AR(1) part runs on the six-hour grid, through the 29ths of February
  // that the calendar of the files passes over.
  double e = standard_normal(stream, z);
  // Starts at its long-run spread, so the first values need no settling in. Without a slow part
  // nothing is drawn here or later.
  double slow = climate.slow_sd > 0.0 ? climate.slow_sd * standard_normal(stream, z) : 0.0;
  std::int64_t last_step = 0;
  double a = 0.0;
  int missing_days = 0;
  for (int y = 0; y < climate.years; ++y) {
    // The new draw is weighted so that the spread of the offsets stays at offset_sd in each year:
    // with rho 0.6 the variance is made of 0.36 from last year and 0.64 fresh.
    a = y == 0 ? climate.offset_sd * standard_normal(stream, z)
               : rho * a + std::sqrt(1.0 - rho * rho) * climate.offset_sd * standard_normal(stream, z);
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= month_days[month - 1]; ++day) {
        // A stretch that starts on day d sets the count to 2 and d is missing; on d + 1 it falls
        // to 1, still missing; on d + 2 it falls to 0 and the day is present. No new stretch can
        // start on d + 2, since the start is drawn only when the count is already 0.
        if (climate.layout == record_layout::with_gaps) {
          if (missing_days > 0) {
            --missing_days;
          } else if (climate::uniform_closed_open(stream) < 1.0 / 30.0) {
            missing_days = 2;
          }
        }
        const bool in_missing_stretch = missing_days > 0;
        for (int hour = 0; hour < 24; hour += 6) {
          const std::int64_t step = grid_position(1991 + y, month, day, hour, 6);
          // The first value uses the starting draws of e and slow as they are; last_step holds no
          // real position yet, so no carry can be worked out from it.
          if (y > 0 || month > 1 || day > 1 || hour > 0) {
            // The correlation fades with the steps gone by, usually one. From 18:00 on 28 February
            // to 00:00 on 1 March of a leap year it is five steps, so a phi of 0.9 carries 0.9^5,
            // about 0.59. The fresh part below fills the variance up to 1 again.
            const double carry = std::pow(climate.phi, static_cast<double>(step - last_step));
            e = carry * e + std::sqrt(1.0 - carry * carry) * standard_normal(stream, z);
            if (climate.slow_sd > 0.0) {
              const double slow_carry = std::exp(-static_cast<double>(step - last_step) / slow_steps);
              slow = slow_carry * slow +
                     std::sqrt(1.0 - slow_carry * slow_carry) * climate.slow_sd * standard_normal(stream, z);
            }
          }
          last_step = step;
          // Dropped only after e, slow and last_step have moved on, so a gap leaves the process
          // itself untouched and the kept values show it as a jump in their step.
          if (!kept(climate.layout, hour, in_missing_stretch, stream)) continue;
          // A negative shifted_hour shifts the values of all hours, otherwise only those of the
          // hour named.
          const double shift = climate.shifted_hour < 0 || climate.shifted_hour == hour ? climate.shift : 0.0;
          const double value = (a + e + slow) / total_sd * climate.scale + shift;
          series.slot.push_back(static_cast<std::uint8_t>(hour / 6));
          series.bin.push_back(static_cast<std::uint8_t>(rank_bin(value, grid)));
          series.year.push_back(1991 + y);
          series.step.push_back(step);
        }
      }
    }
  }
  // The layout changes only the order of the records; the values are those of the complete layout
  // for the same seed.
  return climate.layout == record_layout::sorted_by_hour ? sorted_by_hour(series) : series;
}

// Sorts positions rather than records, then applies the one order to all four vectors, so that
// slot, bin, year and step of a record stay together. The sort has to be stable to keep each
// hour's records in time order: slots 0, 1, 2, 3, 0, 1 are read in the order 0, 4, 1, 5, 2, 3.
station_series sorted_by_hour(const station_series& series) {
  std::vector<std::size_t> order(series.bin.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t p, std::size_t q) { return series.slot[p] < series.slot[q]; });
  station_series sorted;
  sorted.hour_count = series.hour_count;
  for (const std::size_t i : order) {
    sorted.slot.push_back(series.slot[i]);
    sorted.bin.push_back(series.bin[i]);
    sorted.year.push_back(series.year[i]);
    sorted.step.push_back(series.step[i]);
  }
  return sorted;
}

// Member i is the hour 6 * i, which matches the slot hour / 6 of the simulated series. Column h of
// the p-values belongs to slot h only as long as the two agree.
common::hour_set six_hourly() {
  common::hour_set hours;
  hours.count = 4;
  hours.members[0] = 0;
  hours.members[1] = 6;
  hours.members[2] = 12;
  hours.members[3] = 18;
  return hours;
}

namespace {

// The p-values of each hour of `hours` and the pooled histogram of the
// station's values, as sitebins computes them from a bootstrap file of
// `samples` records made by `plan`.
std::vector<float> p_values_of_plan(const station_series& series, const common::hour_set& hours,
                                    const sample_plan& plan, std::int64_t samples, std::uint64_t seed,
                                    double* any_hour = nullptr) {
  // One column for each hour and the pooled one last, in the observed MSDs, in each sample's row
  // and in the returned p-values.
  const std::size_t row = static_cast<std::size_t>(hours.count) + 1;
  std::vector<std::int64_t> counts(static_cast<std::size_t>(hours.count) * 100, 0);
  // Each slot has 100 cells and bins count from 1, so slot 2 with bin 37 lands in cell 236. A slot
  // must be below hours.count and a bin within 1 to 100 to stay inside the vector.
  for (std::size_t t = 0; t < series.bin.size(); ++t) ++counts[series.slot[t] * 100u + series.bin[t] - 1u];
  std::vector<float> observed(row);
  msds_of_counts(counts, hours, miss, observed);

  std::vector<float> rows(static_cast<std::size_t>(samples) * row);
  compute_sample_msds(plan, hours, miss, seed, 1, rows, 2);
  // As sitebins: the share of samples whose MSD is at least the observed one,
  // counted and divided in 32-bit floats.
  std::vector<float> p(row, 0.0f);
  for (std::int64_t s = 0; s < samples; ++s) {
    for (std::size_t h = 0; h < row; ++h) {
      // A sample that equals the observed MSD counts as reaching it. With 100 samples, three that
      // reach it give 0.03, and none gives a p-value of exactly 0.
      if (rows[static_cast<std::size_t>(s) * row + h] >= observed[h]) p[h] += 1.0f;
    }
  }
  for (float& v : p) v /= static_cast<float>(samples);
  if (any_hour != nullptr) {
    // As sitenet reads the station's bootstrap file: a column per hour and
    // the pooled one, the hours' maximum of scaled MSDs against the samples'.
    common::bootstrap_msd_table table;
    table.samples = samples;
    table.columns.assign(row, std::vector<float>(static_cast<std::size_t>(samples)));
    for (std::int64_t s = 0; s < samples; ++s) {
      for (std::size_t h = 0; h < row; ++h) {
        // The rows run sample by sample and the table column by column, so this turns them round:
        // entry s * row + h goes to columns[h][s].
        table.columns[h][static_cast<std::size_t>(s)] = rows[static_cast<std::size_t>(s) * row + h];
      }
    }
    *any_hour = common::any_hour_p_value(table, std::span<const float>(observed).first(row - 1), miss).p;
  }
  return p;
}

double share_at_most_5_percent(const std::vector<double>& p) {
  return static_cast<double>(std::count_if(p.begin(), p.end(), [](double v) { return v <= 0.05; })) /
         static_cast<double>(p.size());
}

}  // namespace

// Gives five p-values, those of 0, 6, 12 and 18 hours and then the pooled one. The series must
// therefore use the four slots of six_hourly.
std::vector<float> station_p_values(const station_series& series, null_kind null, std::int64_t samples,
                                    std::uint64_t seed, std::optional<double> year_correlation) {
  const sample_plan plan = plan_samples(estimate_null_model(null, series, year_correlation), series);
  return p_values_of_plan(series, six_hourly(), plan, samples, seed);
}

namespace {

// judge_reference_network, the values rounded to `step` (none: 0) and, with
// the rounding-aware null where it applies, counted in `rounding_null`.
network_summary judge_reference_stations(const reference_climate& climate, bool with_reference, int stations,
                                         std::int64_t samples, std::uint64_t seed, double step, int* rounding_null) {
  constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  constexpr int first_year = 1961;
  // The stations here have one value a day, so the p-values below have two entries, the hour's at
  // 0 and the pooled one at 1.
  common::hour_set hours;
  hours.count = 1;
  hours.members[0] = 0;
  std::vector<double> p_hour, p_pooled;
  int fell_back = 0;
  for (int s = 0; s < stations; ++s) {
    climate::random_stream stream = climate::stream_for_sample(seed * 1000 + static_cast<std::uint64_t>(s), 1u << 31);
    const ziggurat_tables& z = ziggurat();
    // The values of the reference years make the quantiles as siteprep
    // makes them; the checked years are binned against those.
    std::vector<climate::day_value> reference_days;
    reference_values reference;
    reference.step_hours = 24;
    reference.window = climate.window;
    reference.series.hour_count = 1;
    station_series checked;
    checked.hour_count = 1;
    std::vector<std::pair<std::int32_t, float>> checked_values;  // day position, value
    std::vector<std::pair<std::int32_t, float>> reference_list;
    const double phi = climate.phi;
    const double rho = climate.year_correlation;
    double e = 0.0;
    double a = 0.0;
    for (int y = 0; y < climate.reference_years + climate.checked_years; ++y) {
      // The checked years follow the reference years without a break: a and e run on across the
      // border, so the last reference year is tied to the first checked one like any two
      // neighbours.
      const bool is_reference = y < climate.reference_years;
      if (climate.offset_sd > 0.0) {
        a = y == 0 ? climate.offset_sd * standard_normal(stream, z)
                   : rho * a + std::sqrt(1.0 - rho * rho) * climate.offset_sd * standard_normal(stream, z);
      }
      for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= month_days[month - 1]; ++day) {
          const bool first = y == 0 && month == 1 && day == 1;
          e = first ? standard_normal(stream, z) : phi * e + std::sqrt(1.0 - phi * phi) * standard_normal(stream, z);
          // The shift goes to the checked years alone, which makes it a departure from the
          // quantiles that the reference years produce.
          double drawn = a + e + (is_reference ? 0.0 : climate.shift);
          // With a step of 0.1 a draw of 0.26 becomes 0.3. Rounding comes before the values are
          // split into reference and checked ones, so both lie on the same grid.
          if (step > 0.0) drawn = step * std::nearbyint(drawn / step);
          const auto value = static_cast<float>(drawn);
          const std::int32_t position = climate::day_position(month, day);
          station_series& series = is_reference ? reference.series : checked;
          series.slot.push_back(0);
          // Holds the place only: the quantiles exist once all reference years are drawn, and the
          // real bins are filled in after that.
          series.bin.push_back(1);
          series.year.push_back(first_year + y);
          series.step.push_back(grid_position(first_year + y, month, day, 0, 24));
          if (is_reference) {
            reference_days.push_back({position, value});
            // The same values as in reference_days, kept in the order of reference.series so that
            // entry t can be given its bin later.
            reference_list.emplace_back(position, value);
          } else {
            checked_values.emplace_back(position, value);
          }
        }
      }
    }
    const std::vector<climate::cell_quantiles> cells = *climate::hour_quantiles(reference_days, climate.window);
    // A value equal to a quantile goes to the bin above it, as sitebins bins;
    // the reference values too, as siteboot reads them.
    const auto bin_of = [&](const std::pair<std::int32_t, float>& value) {
      const std::array<float, common::n_quantiles>& q = cells[static_cast<std::size_t>(value.first)].q;
      // With quantiles beginning 0.1, 0.2, 0.3, a value of 0.2 has two quantiles at or below it
      // and gets bin 3. A value below all of them gets bin 1.
      return static_cast<std::uint8_t>(1 + (std::upper_bound(q.begin(), q.end(), value.second) - q.begin()));
    };
    for (std::size_t t = 0; t < checked_values.size(); ++t) checked.bin[t] = bin_of(checked_values[t]);
    for (std::size_t t = 0; t < reference_list.size(); ++t) reference.series.bin[t] = bin_of(reference_list[t]);
    // Null leaves the reference values out of the model, the rounding and the plan alike, so that
    // the three steps rest on the same knowledge.
    const reference_values* used = with_reference ? &reference : nullptr;
    const null_model model = estimate_null_model(null_kind::ar1_year, checked, std::nullopt, used);
    // The estimate may return another kind of null than the ar1_year asked for; such stations are
    // still judged, and counted.
    if (model.kind != null_kind::ar1_year) ++fell_back;
    sample_plan plan;
    std::optional<station_rounding> rounding;
    if (step > 0.0) {
      // The station as siteboot reads it: the quantiles in sitebins' table,
      // the checked values with their cells and ties.
      sitebins::quantile_table table(miss);
      for (int month = 1, position = 0; month <= 12; ++month) {
        for (int day = 1; day <= month_days[month - 1]; ++day, ++position) {
          table.store(sitebins::quantile_cell(month, day, 0), cells[static_cast<std::size_t>(position)].q);
        }
      }
      // The simulated years have no 29 February, but the table has a cell for it, which takes the
      // quantiles of the 28th.
      table.store(sitebins::quantile_cell(2, 29, 0), cells[static_cast<std::size_t>(climate::day_position(2, 28))].q);
      table.classify_rows();
      station_inputs inputs{{}, hours, {std::move(table), {}, 0, 0}, {}, {}, {}};
      for (std::size_t t = 0; t < checked_values.size(); ++t) {
        const calendar_date date = date_of_grid_position(checked.step[t], 24);
        const std::array<float, common::n_quantiles>& q = cells[static_cast<std::size_t>(checked_values[t].first)].q;
        const float value = checked_values[t].second;
        // A value equal to a quantile sits in the bin above it, so only the bin's lower quantile
        // can tie. Bin 6 has its lower quantile at q[4]; bin 1 has none and is left out before the
        // index is formed.
        inputs.series_reading.tied_values += checked.bin[t] > 1 && q[checked.bin[t] - 2u] == value ? 1 : 0;
        inputs.values.push_back(value);
        inputs.value_cells.push_back(static_cast<std::uint32_t>(sitebins::quantile_cell(date.month, date.day, 0)));
      }
      rounding = rounding_of_station(inputs, used);
    }
    // Smooth values leave rounding empty, and a rounded station may still be one the
    // rounding-aware null does not apply to; both take the ordinary plan.
    if (rounding && rounding->applies) {
      ++*rounding_null;
      plan = plan_samples_on_grid(model, checked, used, std::move(rounding->rounding));
    } else {
      plan = plan_samples(model, checked, used);
    }
    const std::vector<float> p = p_values_of_plan(checked, hours, plan, samples, seed * 1000 + static_cast<std::uint64_t>(s));
    p_hour.push_back(p[0]);
    p_pooled.push_back(p[1]);
  }
  // The pooled distance comes before the hourly one. Every station gives a pooled p-value, hence
  // the station count twice, and the any-hour share stays 0 because it is not worked out for these
  // one-hour stations.
  return {share_at_most_5_percent(p_hour), share_at_most_5_percent(p_pooled), ks_distance(p_pooled),
          ks_distance(p_hour), stations, stations, 0.0, fell_back};
}

}  // namespace

// A step of 0 keeps the values smooth and passes over the rounding branch, so the counter handed
// in is never raised.
network_summary judge_reference_network(const reference_climate& climate, bool with_reference, int stations,
                                        std::int64_t samples, std::uint64_t seed) {
  int unused = 0;
  return judge_reference_stations(climate, with_reference, stations, samples, seed, 0.0, &unused);
}

network_summary judge_rounded_reference_network(const reference_climate& climate, double step, int stations,
                                                std::int64_t samples, std::uint64_t seed, int* rounding_null) {
  return judge_reference_stations(climate, true, stations, samples, seed, step, rounding_null);
}

namespace {

// `stations` stations of one climate, the s-th simulated from seed * 1000 +
// first + s; `rho_sum` receives the sum of their rho.
network_summary judge_stations(const station_climate& climate, null_kind null, int first, int stations,
                               std::int64_t samples, std::uint64_t seed,
                               const year_correlation_choice& year_correlation, double* rho_sum = nullptr) {
  std::vector<double> hourly, pooled, any_hour;
  for (int s = first; s < first + stations; ++s) {
    const station_series series = simulate_station(climate, seed * 1000 + s);
    const null_model model = estimate_null_model(null, series, year_correlation);
    // The rho the model ended up with, whether it was fixed by the caller or estimated with a
    // prior.
    if (rho_sum != nullptr) *rho_sum += model.year_correlation;
    const sample_plan plan = plan_samples(model, series);
    double any = 0.0;
    const std::vector<float> p = p_values_of_plan(series, six_hourly(), plan, samples, seed * 1000 + s, &any);
    if (!std::isnan(any)) any_hour.push_back(any);
    const std::vector<std::int64_t> n = values_per_hour(series);
    for (int h = 0; h < 4; ++h) {
      // An hour without values gives no p-value; a station with values at noon only adds just that
      // of slot 2.
      if (n[h] > 0) hourly.push_back(p[h]);
    }
    // The pooled p-value counts only when all four hours have values. A network of noon-only
    // stations thus has none, and its pooled share is reported as 0 with a count of 0.
    if (std::count(n.begin(), n.end(), 0) == 0) pooled.push_back(p[4]);
  }
  const auto share = [](const std::vector<double>& p) {
    return static_cast<double>(std::count_if(p.begin(), p.end(), [](double v) { return v <= 0.05; })) /
           static_cast<double>(p.size());
  };
  return {share(hourly),       pooled.empty() ? 0.0 : share(pooled),
          ks_distance(pooled), ks_distance(hourly),
          stations,            static_cast<int>(pooled.size()),
          any_hour.empty() ? 0.0 : share(any_hour)};
}

}  // namespace

network_summary judge_network(const station_climate& climate, null_kind null, int stations, std::int64_t samples,
                              std::uint64_t seed, std::optional<double> year_correlation) {
  return judge_stations(climate, null, 0, stations, samples, seed, {year_correlation, std::nullopt});
}

// Runs in two passes. The first simulates the stations only to gather their facts, from models
// with rho fixed at 0, and draws one rho from all of them. The second simulates the same stations
// again from the same seeds and judges them with that rho.
network_summary judge_network_with_network_rho(const station_climate& climate, int stations, std::int64_t samples,
                                               std::uint64_t seed, double* rho) {
  std::vector<station_facts> facts;
  for (int s = 0; s < stations; ++s) {
    const station_series series = simulate_station(climate, seed * 1000 + s);
    facts.push_back(gather_station_facts(six_hourly(), series, estimate_null_model(null_kind::ar1_year, series, 0.0)));
  }
  const double network_rho = sitenet::estimate_network_year_correlation(facts).rho;
  if (rho != nullptr) *rho = network_rho;
  return judge_network(climate, null_kind::ar1_year, stations, samples, seed, network_rho);
}

shrunk_rho_network judge_network_with_shrunk_rho(const std::vector<station_climate>& climates, int stations,
                                                 std::int64_t samples, std::uint64_t seed, bool grouped) {
  // The climates' stations are told apart by their seeds alone: station s of
  // climate c is station c * stations + s of the network.
  std::vector<std::vector<station_facts>> facts(climates.size());
  for (std::size_t c = 0; c < climates.size(); ++c) {
    for (int s = 0; s < stations; ++s) {
      // With 200 stations per climate, station 5 of climate 2 is number 405. The call of
      // judge_stations below starts at c * stations, so the stations judged are the ones whose
      // facts made the prior.
      const station_series series = simulate_station(climates[c], seed * 1000 + static_cast<int>(c) * stations + s);
      facts[c].push_back(
          gather_station_facts(six_hourly(), series, estimate_null_model(null_kind::ar1_year, series, 0.0)));
    }
  }
  std::vector<station_facts> all;
  for (const std::vector<station_facts>& f : facts) all.insert(all.end(), f.begin(), f.end());
  const year_correlation_prior network = sitenet::estimate_network_year_correlation_prior(all).prior;
  shrunk_rho_network judged;
  for (std::size_t c = 0; c < climates.size(); ++c) {
    // Grouped, a climate's prior rests on its own stations alone; otherwise all climates share the
    // one made from the whole network.
    const year_correlation_prior prior =
        grouped ? sitenet::estimate_network_year_correlation_prior(facts[c]).prior : network;
    double rho_sum = 0.0;
    judged.climates.push_back(judge_stations(climates[c], null_kind::ar1_year, static_cast<int>(c) * stations,
                                             stations, samples, seed, {std::nullopt, prior}, &rho_sum));
    judged.mean_rho.push_back(rho_sum / stations);
    judged.priors.push_back(prior);
  }
  return judged;
}


namespace {

// A value as the station's observations give it.
float rounded(const rounded_climate& climate, double value) {
  // Rounds twice, to whole °F and then to 0.1 °C: 10.3 °C is 50.54 °F, becomes 51 °F and comes
  // back as 10.6. The grid is uneven as a result, with 10.0, 10.6 and 11.1 as neighbours.
  if (climate.fahrenheit) {
    const double fahrenheit = std::nearbyint(value * 9.0 / 5.0 + 32.0);
    return static_cast<float>(std::nearbyint((fahrenheit - 32.0) * 5.0 / 9.0 * 10.0) / 10.0);
  }
  // The step is read on this path only and must be above 0 here; a fahrenheit climate may leave it
  // at 0.
  return static_cast<float>(climate.step * std::nearbyint(value / climate.step));
}

// One rounded station: its series, inputs as siteboot reads them, and rounding.
struct rounded_station {
  station_series series;
  station_inputs inputs;
};

// Bins values through a real quantile table instead of the normal ranks. The table holds the
// climate's true quantiles, seasonal mean plus sd times the normal percentile, and the values come
// from the same mean and sd, so before rounding the null is true. No record is dropped.
rounded_station simulate_rounded_station(const rounded_climate& climate, std::uint64_t seed) {
  constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  climate::random_stream stream = climate::stream_for_sample(seed, 1u << 31);
  const ziggurat_tables& z = ziggurat();
  sitebins::quantile_table table(miss);
  std::vector<double> seasonal_mean(365);
  for (int p = 0; p < 365; ++p) {
    seasonal_mean[p] = climate.mean + climate.seasonal_amplitude * std::sin(2.0 * M_PI * p / 365.0);
  }
  int position = 0;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= month_days[month - 1]; ++day, ++position) {
      for (int hour = 0; hour < 24; hour += 6) {
        std::array<float, common::n_quantiles> q{};
        for (std::size_t j = 0; j < q.size(); ++j) {
          const double v = seasonal_mean[position] + climate.sd * normal_percentiles[j];
          // Goes through the same function as the values, so a quantile and a value on one grid
          // point are the same float and their tie can be seen.
          q[j] = climate.quantiles_on_grid ? rounded(climate, v) : static_cast<float>(v);
        }
        table.store(sitebins::quantile_cell(month, day, hour), q);
      }
    }
  }
  table.classify_rows();
  rounded_station station{{}, {{}, six_hourly(), {std::move(table), {}, 0, 0}, {}, {}, {}}};
  station_series& series = station.series;
  station_inputs& inputs = station.inputs;
  series.hour_count = 4;
  double e = standard_normal(stream, z);
  // Keeps the variance of e at 1 from record to record; with phi 0.9 the fresh part weighs about
  // 0.44.
  const double fresh = std::sqrt(1.0 - climate.phi * climate.phi);
  for (int y = 0; y < climate.years; ++y) {
    // The day position starts again each year, since seasonal_mean holds one year of 365 days.
    position = 0;
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= month_days[month - 1]; ++day, ++position) {
        for (int hour = 0; hour < 24; hour += 6) {
          e = climate.phi * e + fresh * standard_normal(stream, z);
          const float value = rounded(climate, seasonal_mean[position] + climate.sd * e);
          const common::date_hour time{1991 + y, month, day, hour};
          const std::int32_t bin = sitebins::cell_rank_bin(inputs.quantiles.table, time, value, miss);
          inputs.series_reading.tied_values += sitebins::ties_with_a_quantile(inputs.quantiles.table, time, value, bin);
          // The values and cells are appended in step with the series, so entry t means the same
          // record in all of them.
          inputs.values.push_back(value);
          inputs.value_cells.push_back(static_cast<std::uint32_t>(sitebins::quantile_cell(month, day, hour)));
          series.slot.push_back(static_cast<std::uint8_t>(hour / 6));
          series.bin.push_back(static_cast<std::uint8_t>(bin));
          series.year.push_back(1991 + y);
          series.step.push_back(grid_position(1991 + y, month, day, hour, 6));
        }
      }
    }
  }
  return station;
}

}  // namespace

// Works out the rounding of each station even when rounding_aware is false, so not_calibrated
// counts the stations whose runs stay under either null. rounding_null counts only those judged
// with the plan on the grid.
rounded_network_summary judge_rounded_network(const rounded_climate& climate, null_kind null, bool rounding_aware,
                                              int stations, std::int64_t samples, std::uint64_t seed) {
  rounded_network_summary summary{};
  std::vector<double> hourly, pooled, any_hour;
  for (int s = 0; s < stations; ++s) {
    const std::uint64_t station_seed = seed * 1000 + static_cast<std::uint64_t>(s);
    rounded_station station = simulate_rounded_station(climate, station_seed);
    station_rounding rounding = rounding_of_station(station.inputs, nullptr);
    const null_model model = estimate_null_model(null, station.series);
    const bool aware = rounding_aware && rounding.applies;
    summary.rounding_null += aware ? 1 : 0;
    summary.not_calibrated += rounding.runs_stay ? 1 : 0;
    const sample_plan plan = aware ? plan_samples_on_grid(model, station.series, nullptr, std::move(rounding.rounding))
                                   : plan_samples(model, station.series);
    double any = 0.0;
    const std::vector<float> p = p_values_of_plan(station.series, six_hourly(), plan, samples, station_seed, &any);
    // Each station has values at all four hours, so its p-values go in without the checks for
    // empty hours that judge_stations makes.
    any_hour.push_back(any);
    for (int h = 0; h < 4; ++h) hourly.push_back(p[static_cast<std::size_t>(h)]);
    pooled.push_back(p[4]);
  }
  summary.judged = {share_at_most_5_percent(hourly), share_at_most_5_percent(pooled), ks_distance(pooled),
                    ks_distance(hourly), stations, stations, share_at_most_5_percent(any_hour)};
  return summary;
}

}  // namespace siteboot
