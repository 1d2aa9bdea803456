/*
 * Brings a station's values into the form its series file takes: in time order with one value per
 * hour, scaled, shifted and dithered where asked, then written as text records. A value may carry
 * its source text, which is written as it stands until change_values clears it and the number is
 * written instead. sort_by_time and change_values work in place, and series_file_text keeps the
 * order it finds, so sorting has to come before writing.
 */
#include "siteprep/station_series.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "common/domain.h"
#include "common/number_text.h"
#include "common/run_error.h"
#include "common/series_file.h"
#include "common/text_fields.h"
#include "climate/random_stream.h"
#include "siteprep/iso_time.h"

namespace siteprep {

// Repeated hours with equal values collapse to one row; with different values they throw. The sort
// is stable, so the row kept, and its text, is the one that came first in the input.
void sort_by_time(station_series& series) {
  std::vector<timed_value>& values = series.values;
  if (!std::is_sorted(values.begin(), values.end(),
                      [](const timed_value& a, const timed_value& b) { return a.hours < b.hours; })) {
    std::stable_sort(values.begin(), values.end(),
                     [](const timed_value& a, const timed_value& b) { return a.hours < b.hours; });
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Equal hours are neighbours after the sort, so comparing with the last kept row finds every
    // repeat. The numbers are compared, not the texts: "1.0" and "1.00" at one hour agree.
    if (kept > 0 && values[kept - 1].hours == values[i].hours) {
      if (values[kept - 1].value != values[i].value) {
        const auto text = [](const timed_value& v) {
          return v.text.empty() ? common::shortest_text(static_cast<float>(v.value)) : std::string(v.text);
        };
        char buffer[32];
        throw common::run_error("station '" + common::shown_text(series.station.name) + "': two rows at " +
                                std::string(format_hour(values[i].hours, buffer)) + " with different values, '" +
                                text(values[kept - 1]) + "' and '" + text(values[i]) + "'");
      }
      continue;
    }
    values[kept++] = values[i];
  }
  values.resize(kept);
}

// Estimates the step in which the values were recorded: 10.0, 10.1, 10.2 and 10.5 have the gaps
// 0.1, 0.1 and 0.3, which gives about 0.1. Duplicates are removed first, so that every gap is
// above zero and has a logarithm.
std::optional<double> most_common_gap(const std::vector<timed_value>& values) {
  std::vector<double> distinct;
  distinct.reserve(values.size());
  for (const timed_value& v : values) distinct.push_back(v.value);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  if (distinct.size() < 2) return std::nullopt;
  struct gap_group {
    std::size_t count = 0;
    double sum = 0.0;
  };
  // Gaps grouped by their leading 3 significant digits and decimal exponent.
  std::map<std::int64_t, gap_group> groups;
  for (std::size_t i = 1; i < distinct.size(); ++i) {
    const double gap = distinct[i] - distinct[i - 1];
    auto exponent = static_cast<std::int64_t>(std::floor(std::log10(gap)));
    auto digits = static_cast<std::int64_t>(std::llround(gap / std::pow(10.0, static_cast<double>(exponent - 2))));
    // Rounding can carry the digits to 1000. A gap of 0.0999999 has exponent -2 and digits 1000,
    // which become -1 and 100, the same group as a gap of 0.1.
    if (digits >= 1000) {
      digits /= 10;
      ++exponent;
    }
    gap_group& group = groups[exponent * 10000 + digits];
    ++group.count;
    group.sum += gap;
  }
  // The map runs from small gaps to large and max_element returns the first of equals, so a tie
  // goes to the smallest gap.
  const auto most = std::max_element(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
    return a.second.count < b.second.count;
  });
  // The mean of the group's gaps is returned, not its three-digit key, which would round the step.
  return most->second.sum / static_cast<double>(most->second.count);
}

// Scales before it shifts: 250 with scale 0.1 and offset 5 becomes 30. The old text is dropped
// because series_file_text would otherwise write it in place of the new number.
void change_values(station_series& series, const value_change& change) {
  if (!change.changes_values()) return;
  for (timed_value& v : series.values) {
    if (change.scale) v.value *= *change.scale;
    if (change.offset) v.value += *change.offset;
    v.value = static_cast<float>(v.value);
    v.text = {};
  }
  if (change.dither_seed) {
    // Measured after scaling and shifting, so the step, given or found, is in the units of the
    // changed values.
    const std::optional<double> step = change.dither_step ? change.dither_step : most_common_gap(series.values);
    if (!step) {
      throw common::run_error("station '" + common::shown_text(series.station.name) +
                              "': no step to dither by, since its values hold fewer than two distinct values; "
                              "give --dither-step");
    }
    series.dither_step = step;
    const double half = *step / 2.0;
    // Seeded by the station's own code, and one draw is taken per value in order, so a station's
    // dither does not depend on which other stations are processed.
    climate::random_stream stream = climate::stream_for_sample(*change.dither_seed, code_number(series.station));
    for (timed_value& v : series.values) {
      const double base = v.value;
      // The draw lies in [0, 1), so the shift runs from minus half a step up to half a step: with
      // step 0.1, a draw of 0.75 moves 20 to 20.025.
      float dithered = static_cast<float>(base + *step * (climate::uniform_closed_open(stream) - 0.5));
      // Rounding to 32 bits may carry a draw near the edge just past it.
      if (static_cast<double>(dithered) - base > half) dithered = std::nextafter(dithered, -INFINITY);
      if (base - static_cast<double>(dithered) > half) dithered = std::nextafter(dithered, INFINITY);
      v.value = dithered;
    }
  }
  // Checked last, since the scale, the offset or the dither may each carry a value to the code.
  for (const timed_value& v : series.values) {
    if (common::reaches_missing_code(v.value)) {
      char buffer[32];
      throw common::run_error("station '" + common::shown_text(series.station.name) + "': the value at " +
                              std::string(format_hour(v.hours, buffer)) + " becomes " + common::shortest_text(static_cast<float>(v.value)) +
                              ", which reaches the missing-value code -9990000 of the series files");
    }
  }
}

std::string series_file_text(const station_series& series) {
  std::string text;
  text.reserve(series.values.size() * 24);
  for (const timed_value& v : series.values) {
    if (v.text.empty()) {
      common::append_series_record(text, date_hour_of(v.hours), static_cast<float>(v.value));
    } else {
      common::append_series_record(text, date_hour_of(v.hours), v.text);
    }
  }
  return text;
}

std::optional<std::string> series_value_problem(double value) {
  // Tested first, so that an infinite value is reported as not finite rather than as reaching the
  // code. The result is a phrase without a subject, for the caller to complete.
  if (!std::isfinite(value)) return "is not a finite number";
  if (common::reaches_missing_code(value)) return "reaches the missing-value code -9990000 of the series files";
  return std::nullopt;
}

}  // namespace siteprep
