// The tables of one station that sitechart loads and then writes: values and
// quantiles by calendar day (1..365) and six-hourly slot, rank histograms by
// slot (5 is the line pooled over hours), and the station fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/domain.h"
#include "common/station.h"

namespace sitechart {

inline constexpr std::int32_t days_per_year = 365;
inline constexpr std::int32_t hour_slots = 4;       // hours 0, 6, 12, 18
inline constexpr std::int32_t histogram_slots = 5;  // the same and hour 24

// Large (about 1.7 MB): keep one in static storage or on the heap.
struct chart_tables {
  // f(k, d, s): year index k fastest, so the years of one day block lie together.
  std::array<float, std::size_t{common::max_years} * days_per_year * hour_slots> f;
  // quant(q, d, s): the 99 quantiles of one day and slot lie together.
  std::array<float, std::size_t{common::n_quantiles} * days_per_year * hour_slots> quant;
  // hist(j, s)
  std::array<float, std::size_t{common::n_bins} * histogram_slots> hist;
  std::array<float, histogram_slots> msd;
  std::array<float, histogram_slots> pval;
  common::station_fields station;  // of the last quantile or rank histogram record read
};

// Offsets of the 1-based cells f(k, d, s), quant(q, d, s) and hist(j, s).
inline std::size_t f_index(std::int32_t k, std::int32_t d, std::int32_t s) {
  return static_cast<std::size_t>((k - 1) + common::max_years * ((d - 1) + days_per_year * (s - 1)));
}
inline std::size_t quant_index(std::int32_t q, std::int32_t d, std::int32_t s) {
  return static_cast<std::size_t>((q - 1) + common::n_quantiles * ((d - 1) + days_per_year * (s - 1)));
}
inline std::size_t hist_index(std::int32_t j, std::int32_t s) {
  return static_cast<std::size_t>((j - 1) + common::n_bins * (s - 1));
}

// Gives `miss` to what no input record may supply: the MSD and p-value of
// every slot, longitude and latitude, and the station (the whole-number value
// of miss for an integer code, three blanks for a character code).
void set_unsupplied_to_miss(chart_tables& tables, float miss);

}  // namespace sitechart
