#include "sitebins/series_checks.h"

#include <cstdio>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "common/input_records.h"
#include "common/run_error.h"
#include "common/text_source.h"

namespace sitebins {

namespace {

std::string infile_name(const parameters& p) { return "infile '" + std::string(p.infile.trimmed()) + "'"; }

bool is_blank_line(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// The first line of the file that holds anything, shortened for a message.
std::string first_line_shown(const parameters& p) {
  common::text_source file(p.infile.trimmed(), "infile");
  std::string_view line;
  while (file.next_line(line)) {
    if (is_blank_line(line)) continue;
    constexpr std::size_t shown = 80;
    const std::string text = line.size() > shown ? std::string(line.substr(0, shown)) + "..." : std::string(line);
    return "line " + std::to_string(file.line_number()) + " reads '" + text + "'";
  }
  return "it is empty or blank";
}

std::string hour_list(const std::vector<std::int32_t>& hours) {
  std::string text;
  for (const std::int32_t h : hours) text += (text.empty() ? "" : ", ") + std::to_string(h);
  return text;
}

}  // namespace

std::int64_t selected_values(const selection_outcome& outcome) {
  return std::accumulate(outcome.values_per_hour.begin(), outcome.values_per_hour.end(), std::int64_t{0});
}

void require_readable_records(const parameters& p, const selection_outcome& outcome) {
  if (outcome.records_read > 0) return;
  throw common::run_error("not one record of " + infile_name(p) +
                          " could be read as year month day hour value (whole numbers for the date and hour, "
                          "then the value, separated by blanks or commas): " + first_line_shown(p));
}

void report_tied_values(const char* program, std::string_view what, std::int64_t tied, std::int64_t values) {
  if (values == 0) return;
  const double share = static_cast<double>(tied) / static_cast<double>(values);
  if (share <= tied_share_limit) return;
  char percent[32];
  std::snprintf(percent, sizeof percent, "%.1f %%", 100.0 * share);
  common::report_warning(
      program, std::string(percent) + " of " + std::string(what) + " (" + std::to_string(tied) + " of " +
                   std::to_string(values) +
                   ") equal one of their quantiles, as rounded values and quantiles estimated from them do; each "
                   "goes to the bin above, so the rank histogram becomes a comb and its MSD measures the rounding "
                   "as much as the fit. Spread the values within their rounding (siteprep series --dither) before "
                   "judging them");
}

void report_series_warnings(const char* program, const parameters& p, const common::hour_set& hours,
                            const selection_outcome& outcome) {
  common::report_time_series_lines(program, infile_name(p), outcome.lines);
  const std::int64_t selected = selected_values(outcome);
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
  if (!empty_hours.empty() && selected > 0) {
    common::report_warning(program, "no value of " + infile_name(p) + " at " +
                                        (empty_hours.size() == 1 ? "hour " : "hours ") + hour_list(empty_hours) +
                                        " of the hour set: " + (empty_hours.size() == 1 ? "its rank histogram is" : "their rank histograms are") +
                                        " missing");
  }
  report_tied_values(program, "the values of " + infile_name(p), outcome.tied_values, selected);
}

}  // namespace sitebins
