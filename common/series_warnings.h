// What the programs that read a time series say about it on standard error
// beyond its values: the record form with the file's first line when not one
// record could be read, the lines that lost or borrowed a value, and values
// tied with their quantiles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/series_file.h"
#include "common/text_source.h"

namespace common {

// The form of a time series record, for diagnostics.
inline constexpr std::string_view time_series_form =
    "year month day hour value (whole numbers for the date and hour, then the value, separated by blanks or commas)";

// "line N reads '...'" for the first line of `source` that is not blank
// (shortened to 80 characters, control bytes shown as '?'), or "it is empty
// or blank".
std::string first_line_shown(text_source& source);

// Warns, as `program`, of the records made bad by a line ending in a comma
// and of the records that went on over lines, with the first line of each and
// how many; `file` names the file ("infile 'x'").
void report_time_series_lines(const char* program, std::string_view file, const time_series_lines& lines);

// The share of values tied with a quantile above which a warning is given:
// continuous values almost never tie.
inline constexpr double tied_share_limit = 0.01;

// Warns, as `program`, when more than tied_share_limit of `values` equal one
// of their cell's quantiles: what it means and what to do. `what` names the
// values ("the values of infile 'x'").
void report_tied_values(const char* program, std::string_view what, std::int64_t tied, std::int64_t values);

}  // namespace common
