// What a run tells about its time series beyond the values it counts: a file
// of which not one record can be read stops it, since its verdict would rest
// on no values; records read but none selected, hours of the set without a
// value, lines that lost or borrowed a value and many values tied with
// quantiles draw warnings, and the run goes on.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/hour_set.h"
#include "sitebins/observations.h"
#include "sitebins/parameters.h"

namespace sitebins {

// The share of the selected values tied with a quantile above which a
// warning is given: continuous values almost never tie.
inline constexpr double tied_share_limit = 0.01;

// The selected values of all hours.
std::int64_t selected_values(const selection_outcome& outcome);

// Throws run_error when not one record of infile could be read, naming
// infile, its first line that is not blank and the record form.
void require_readable_records(const parameters& p, const selection_outcome& outcome);

// Writes the warnings on standard error as `program`.
void report_series_warnings(const char* program, const parameters& p, const common::hour_set& hours,
                            const selection_outcome& outcome);

// The warning for values tied with their quantiles, when their share of
// `values` exceeds tied_share_limit; `what` names the values ("the values of
// infile 'x'").
void report_tied_values(const char* program, std::string_view what, std::int64_t tied, std::int64_t values);

}  // namespace sitebins
