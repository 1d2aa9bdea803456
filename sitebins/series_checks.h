// What a run tells about its time series beyond the values it counts: a file
// of which not one record can be read stops it, since its verdict would rest
// on no values; records read but none selected, hours of the set without a
// value, lines that lost or borrowed a value and many values tied with
// quantiles draw warnings, and the run goes on.
#pragma once

#include <cstdint>
#include <string>

#include "common/hour_set.h"
#include "sitebins/observations.h"
#include "sitebins/parameters.h"
#include "sitebins/quantile_table.h"

namespace sitebins {

// The selected values of all hours.
std::int64_t selected_values(const selection_outcome& outcome);

// Throws run_error when not one record of infile could be read, naming
// infile, its first line that is not blank and the record form.
void require_readable_records(const parameters& p, const selection_outcome& outcome);

// What sitebins prints on standard output when a selected value has no
// quantiles, before it stops.
inline constexpr const char* missing_quantiles_stop = " Quantiles missing!?\n";

// The diagnostic of that stop: the cell without quantiles, the line of infile
// whose value needed them, and an unreadable quantile file as the likely cause.
std::string missing_quantiles_message(const parameters& p, const loaded_quantiles& quantiles,
                                      const selection_outcome& selection);

// Prints missing_quantiles_stop and throws run_error with that diagnostic.
[[noreturn]] void stop_for_missing_quantiles(const parameters& p, const loaded_quantiles& quantiles,
                                             const selection_outcome& selection);

// Writes the warnings on standard error as `program`.
void report_series_warnings(const char* program, const parameters& p, const common::hour_set& hours,
                            const selection_outcome& outcome);

}  // namespace sitebins
