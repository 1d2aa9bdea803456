// The tables of one station that sitechart loads and then writes: values and
// quantiles by calendar day (1..365) and six-hourly slot, and rank histograms
// by slot (5 is the line pooled over hours). Each is a value of its own, made
// by one loading phase and read by the writers.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/domain.h"

namespace sitechart {

inline constexpr std::int32_t days_per_year = 365;
inline constexpr std::int32_t hour_slots = 4;       // hours 0, 6, 12, 18
inline constexpr std::int32_t histogram_slots = 5;  // the same and hour 24

// The quantile numbers drawn beside the time series, in this order.
inline constexpr std::array<std::int32_t, 7> plotted_quantiles{1, 10, 25, 50, 75, 90, 99};

// f(k, d, s) for the year indices k = 1..nyears of the date window, sized by
// the window itself, so that a short run touches little memory.
struct time_series {
  std::int64_t nyears = 0;  // year2 - year1 + 1; 0 or negative: no year, no cell
  // Year index fastest, so the years of one day and slot lie together.
  std::vector<float> f;

  // The year indices held: nyears, never below 0 nor above max_years.
  std::int32_t years() const {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(nyears, 0, common::max_years));
  }
  std::size_t index(std::int32_t k, std::int32_t d, std::int32_t s) const {
    return static_cast<std::size_t>(k - 1) +
           static_cast<std::size_t>(years()) * static_cast<std::size_t>((d - 1) + days_per_year * (s - 1));
  }
  float at(std::int32_t k, std::int32_t d, std::int32_t s) const { return f[index(k, d, s)]; }
  // f(1..nyears, d, s), in year order.
  std::span<const float> years_of(std::int32_t d, std::int32_t s) const {
    return std::span<const float>(f).subspan(index(1, d, s), static_cast<std::size_t>(years()));
  }
};

// Every cell of the window's years at miss.
time_series missing_time_series(std::int64_t nyears, float miss);

// The plotted quantiles of every day and slot: no output uses the other 92
// of a record, so they are not kept.
struct quantile_table {
  // quant(i, d, s), i the position in plotted_quantiles: the seven of one day
  // and slot lie together.
  std::array<float, plotted_quantiles.size() * days_per_year * hour_slots> quant;

  static std::size_t offset(std::int32_t d, std::int32_t s) {
    return plotted_quantiles.size() * static_cast<std::size_t>((d - 1) + days_per_year * (s - 1));
  }
  std::span<const float, plotted_quantiles.size()> plotted(std::int32_t d, std::int32_t s) const {
    return std::span<const float, plotted_quantiles.size()>(&quant[offset(d, s)], plotted_quantiles.size());
  }
  float lowest(std::int32_t d, std::int32_t s) const { return plotted(d, s).front(); }  // quantile 1
  float highest(std::int32_t d, std::int32_t s) const { return plotted(d, s).back(); }  // quantile 99
};

// The rank histogram of every slot with its MSD and p-value.
struct rank_histograms {
  std::array<float, std::size_t{common::n_bins} * histogram_slots> hist;  // hist(j, s)
  std::array<float, histogram_slots> msd;
  std::array<float, histogram_slots> pval;

  // hist(1..100, s), in bin order.
  std::span<const float, common::n_bins> bins(std::int32_t s) const {
    return std::span<const float, common::n_bins>(&hist[offset(s)], common::n_bins);
  }
  static std::size_t offset(std::int32_t s) { return std::size_t{common::n_bins} * static_cast<std::size_t>(s - 1); }
};

// Every bin, MSD and p-value at miss: what a run without rank histograms
// writes, and where a rank histogram file starts from.
rank_histograms missing_rank_histograms(float miss);

}  // namespace sitechart
