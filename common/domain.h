// The extents and codes of the data model, one home for all programs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/values.h"

namespace common {

// 99 quantiles (1st to 99th percentile) part the values into 100 rank bins.
inline constexpr std::int32_t n_quantiles = 99;
inline constexpr std::int32_t n_bins = 100;

// Hours of the day are 0 to 23; hour 24 carries the histogram pooled over
// the hours of the set, so tables by hour have 25 cells.
inline constexpr std::int32_t pooled_hour = 24;
inline constexpr std::int32_t hour_cells = pooled_hour + 1;

// The most years that a date window of sitechart may span.
inline constexpr std::int32_t max_years = 200;

// The preset of the key miss in every program.
inline constexpr float preset_miss = -9990000.0f;

// A text value of the param group (a file name) holds 160 characters.
inline constexpr std::size_t text_length = 160;
using param_text = fixed_text<text_length>;

}  // namespace common
