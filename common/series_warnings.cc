/*
 * Words what a program tells its user about a time series it has read. One function returns a
 * quotation of a line for the caller's own message; the other two print through report_warning,
 * and stay silent when their counts give no cause for a warning.
 */
#include "common/series_warnings.h"

#include <cstdio>

#include "common/run_error.h"
#include "common/text_fields.h"

namespace common {

namespace {

bool is_blank_line(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

}  // namespace

// Reading goes on from where `source` stands and uses up lines through the one quoted, so the
// source must be at its start for the file's first line to be shown.
std::string first_line_shown(text_source& source) {
  std::string_view line;
  while (source.next_line(line)) {
    if (is_blank_line(line)) continue;
    return "line " + std::to_string(source.line_number()) + " reads '" + shown_text(line) + "'";
  }
  return "it is empty or blank";
}

void report_time_series_lines(const char* program, std::string_view file, const time_series_lines& lines) {
  // Gives "1 record" but "2 records"; the tallies are passed in only when their count is above
  // zero.
  const auto count_of = [](const line_tally& tally) {
    return std::to_string(tally.count) + (tally.count == 1 ? " record" : " records");
  };
  if (lines.comma_ended.count > 0) {
    report_warning(program, count_of(lines.comma_ended) + " of " + std::string(file) +
                                " skipped: a line ends in a comma before the five values year month day hour "
                                "value, as a CSV writer leaves a missing value (first on line " +
                                std::to_string(lines.comma_ended.first_line) + ")");
  }
  // Independent of the warning above, so a file with both kinds of lines gets both. The verb and
  // pronoun follow the count, as the noun does.
  if (lines.continued.count > 0) {
    report_warning(program, count_of(lines.continued) + " of " + std::string(file) +
                                (lines.continued.count == 1 ? " goes on over the next line to find its" : " go on over the next line to find their") +
                                " five values (first from line " +
                                std::to_string(lines.continued.first_line) +
                                "); if the file holds one record a line, a value is missing there");
  }
}

void report_tied_values(const char* program, std::string_view what, std::int64_t tied, std::int64_t values) {
  // Without values the share would be 0/0, a NaN, which fails the comparison below and would let
  // the warning through.
  if (values == 0) return;
  const double share = static_cast<double>(tied) / static_cast<double>(values);
  // The limit itself is still silent: 1 tied value of 100 gives no warning, while 2 of 100 are
  // reported as "2.0 %".
  if (share <= tied_share_limit) return;
  char percent[32];
  std::snprintf(percent, sizeof percent, "%.1f %%", 100.0 * share);
  report_warning(program, std::string(percent) + " of " + std::string(what) + " (" + std::to_string(tied) + " of " +
                              std::to_string(values) +
                              ") equal one of their quantiles, as rounded values and quantiles estimated from them "
                              "do; each goes to the bin above, so the rank histogram becomes a comb and its MSD "
                              "measures the rounding as much as the fit. siteboot rounds its samples as the values are "
                              "rounded, so that the p-value judges the comb fairly without dithering");
}

}  // namespace common
