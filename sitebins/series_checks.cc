/*
 * Judges a selection by its counters and turns them into a stop or into warnings. No record read
 * ends in an exception that shows the first line of infile; a value without quantiles ends in a
 * fixed line on standard output and an exception with the details. Otherwise
 * report_series_warnings goes from the general to the particular: the lines of the file, then
 * nothing selected at all, then single empty hours, then ties.
 */
#include "sitebins/series_checks.h"

#include <cstdio>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "common/joined.h"
#include "common/run_error.h"
#include "common/series_warnings.h"
#include "common/text_source.h"

namespace sitebins {

namespace {

std::string infile_name(const parameters& p) { return "infile '" + std::string(p.infile.trimmed()) + "'"; }

// The first line of infile that holds anything.
std::string first_line_of_infile(const parameters& p) {
  common::text_source file(p.infile.trimmed(), "infile");
  return common::first_line_shown(file);
}

std::string hour_list(const std::vector<std::int32_t>& hours) {
  return common::joined(hours, ", ", [](std::int32_t h) { return std::to_string(h); });
}

}  // namespace

std::int64_t selected_values(const selection_outcome& outcome) {
  // The initial value sets the type std::accumulate sums in, so the total is 64-bit; a plain 0
  // would sum in int.
  return std::accumulate(outcome.values_per_hour.begin(), outcome.values_per_hour.end(), std::int64_t{0});
}

void require_readable_records(const parameters& p, const selection_outcome& outcome) {
  // Tests records read, not values selected: a file whose records all fall outside the window
  // passes here and draws a warning in report_series_warnings instead.
  if (outcome.records_read > 0) return;
  throw common::run_error("not one record of " + infile_name(p) + " could be read as " +
                          std::string(common::time_series_form) + ": " + first_line_of_infile(p));
}

void report_series_warnings(const char* program, const parameters& p, const common::hour_set& hours,
                            const selection_outcome& outcome) {
  common::report_time_series_lines(program, infile_name(p), outcome.lines);
  const std::int64_t selected = selected_values(outcome);
  // This one warning replaces the list of empty hours, since every hour would be on it; the counts
  // show which filter dropped the records.
  if (selected == 0 && outcome.records_read > 0) {
    std::string counts = std::to_string(outcome.records_read) + " records read, " +
                         std::to_string(outcome.outside_window) + " outside the date window (" +
                         std::to_string(p.year1) + "/" + std::to_string(p.month1) + " to " + std::to_string(p.year2) +
                         "/" + std::to_string(p.month2) + "), " + std::to_string(outcome.outside_hours) +
                         " outside the hour set, " + std::to_string(outcome.missing_values) + " missing values";
    if (outcome.outside_calendar > 0) {
      counts += ", " + std::to_string(outcome.outside_calendar) + " with a month or day outside the calendar";
    }
    common::report_warning(program, "no value of " + infile_name(p) + " was selected: " + counts);
    return;
  }
  std::vector<std::int32_t> empty_hours;
  for (const std::int32_t h : hours) {
    if (outcome.values_per_hour[static_cast<std::size_t>(h)] == 0) empty_hours.push_back(h);
  }
  // selected can be 0 here only when no record was read, and then listing every hour would add
  // nothing. With counts 40, 0 and 38 at hours 0, 6 and 12, the warning names hour 6 alone and
  // uses the singular.
  if (!empty_hours.empty() && selected > 0) {
    const bool one = empty_hours.size() == 1;
    common::report_warning(program, "no value of " + infile_name(p) + " at " + (one ? "hour " : "hours ") +
                                        hour_list(empty_hours) + " of the hour set: " +
                                        (one ? "its rank histogram is missing" : "their rank histograms are missing"));
  }
  common::report_tied_values(program, "the values of " + infile_name(p), outcome.tied_values, selected);
}

// Which cell lacks its quantiles and which value needed them; an unreadable
// quantile file, most often a station field that does not match
// l_code_in_char, is named as the cause.
std::string missing_quantiles_message(const parameters& p, const loaded_quantiles& quantiles,
                                      const selection_outcome& selection) {
  const std::string quantile_file = "quantile_file '" + std::string(p.quantile_file.trimmed()) + "'";
  const std::string missing = "no quantiles for month " + std::to_string(selection.missing_month) + ", day " +
                              std::to_string(selection.missing_day) + ", hour " +
                              std::to_string(selection.missing_hour);
  const std::string needed_by = "needed by the value on line " + std::to_string(selection.missing_line) +
                                " of infile '" + std::string(p.infile.trimmed()) + "'";
  // With no quantile record read, every cell would be missing, so the message leads with the file
  // and not with the cell.
  if (quantiles.records_read == 0) {
    return "not one record of " + quantile_file + " could be read (is l_code_in_char right?): " + missing + ", " +
           needed_by;
  }
  return missing + " in " + quantile_file + ", " + needed_by;
}

void stop_for_missing_quantiles(const parameters& p, const loaded_quantiles& quantiles,
                                const selection_outcome& selection) {
  // fputs may only fill a buffer, so the flush is needed to bring out a write error. Both paths
  // throw, which is what [[noreturn]] promises.
  if (std::fputs(missing_quantiles_stop, stdout) == EOF || std::fflush(stdout) != 0) {
    throw common::run_error("cannot write standard output");
  }
  // A stop, not a run: no output is written, and the status says so.
  throw common::run_error(missing_quantiles_message(p, quantiles, selection));
}

}  // namespace sitebins
