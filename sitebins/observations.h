// The observation loop: select the values of the time series and count
// their rank bins per hour.
#pragma once

#include <cstdint>
#include <span>

#include "calendar.h"
#include "tables.h"

// Moves the hour to the nearest hour of the grid hour1 + k * hour_step (halves
// away from zero), carrying the date across day, month and year ends: upward
// to hour1 of the next day, downward to hour2 of the day before.
date_hour round_hour(date_hour time, std::int32_t hour1, std::int32_t hour2, std::int32_t hour_step);

// Adds 1 to the count of x's rank bin among the ascending quantiles q: bin 1
// below q[0], bin n + 1 at or above q[n - 1], ties going to the upper bin.
// Returns false, counting nothing, when the quantiles are missing (the first
// one's magnitude equals or exceeds that of miss). `q_sorted` tells that q is
// known to be non-decreasing and free of NaN, which allows a faster search
// with the same result.
bool update_frequencies(std::span<float> counts, float x, std::span<const float> q, float miss, bool q_sorted = false);

// True when q is non-decreasing and holds no NaN.
bool is_sorted_without_nan(std::span<const float> q);

// Reads the time series file and counts every selected value. Returns false
// when a selected value met missing quantiles: the run then stops.
bool count_observations(const sitebins_parameters& p, sitebins_tables& tables);
