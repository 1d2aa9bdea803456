/*
 * Builds the three inputs of a station as text and writes each file in one go. Quantiles and time
 * series share one base value for each month, day and hour, so a value's place among the quantiles
 * depends only on the offset added to it. The bootstrap file stands apart, with one line per
 * sample. Everything is computed without random numbers, so repeated runs give the same files.
 */
#include "tests/grads/station_inputs.h"

#include <cstdio>

namespace tests {

namespace {

constexpr int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// For example, 7 March 06 UTC gives 3 + 0.07 + 0.006 = 3.076. Slots of a year never share a value,
// since hours 0, 6, 12 and 18 never differ by a multiple of 10, which a change of day would need.
double base_value(int month, int day, int hour) { return month + day * 0.01 + hour * 0.001; }

std::string station_fields(const test_station& s) {
  char text[64];
  // A string_view need not end in a null character, so the length is passed along.
  std::snprintf(text, sizeof text, "%.*s %.2f %.2f", static_cast<int>(s.code.size()), s.code.data(), s.lon, s.lat);
  return text;
}

}  // namespace

void write_quantiles(const scratch_dir& dir, std::string_view name, const test_station& s) {
  std::string text;
  char field[32];
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= month_days[month - 1]; ++day) {
      for (int hour = 0; hour < 24; hour += 6) {
        text += station_fields(s);
        std::snprintf(field, sizeof field, " %d %d %d", month, day, hour);
        text += field;
        for (int q = 1; q <= 99; ++q) {
          std::snprintf(field, sizeof field, " %.3f", base_value(month, day, hour) + q * 0.1);
          text += field;
        }
        text += '\n';
      }
    }
  }
  dir.write(name, text);
}

void write_series(const scratch_dir& dir, std::string_view name, const test_station& s, int first_year, int last_year,
                  int left_out) {
  std::string text;
  char line[96];
  int index = 0;
  for (int year = first_year; year <= last_year; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= month_days[month - 1]; ++day) {
        for (int hour = 0; hour < 24; hour += 6) {
          // Skipping comes before counting, so leaving out an hour also shifts the pattern of the
          // hours that remain.
          if (hour == left_out) continue;
          ++index;
          // Rank r (0..100) puts the value into bin r + 1; the square makes
          // the histogram uneven, differently for every pattern.
          const int r = (index * s.pattern + (index / 7) * (index / 7)) % 101;
          // The 0.05 puts the value midway between two quantiles, clear of rounding: r = 50 gives
          // the base plus 4.95, between quantile 49 (4.9) and 50 (5.0).
          const double value = index % 97 == 0 ? -9990000.0 : base_value(month, day, hour) + r * 0.1 - 0.05;
          std::snprintf(line, sizeof line, "%d %d %d %d %.4f\n", year, month, day, hour, value);
          text += line;
        }
      }
    }
  }
  dir.write(name, text);
}

void write_bootstrap(const scratch_dir& dir, std::string_view name, const test_station& s, int hours, int records) {
  std::string text;
  char field[32];
  for (int record = 1; record <= records; ++record) {
    text += station_fields(s);
    std::snprintf(field, sizeof field, " %d", record);
    text += field;
    // Writes hours + 1 columns, the last for the pooled case. With 8 records each column holds the
    // steps 0 to 7 once, as 3 and 8 have no common factor, so the MSDs run from 0.10 to 0.24.
    for (int h = 0; h <= hours; ++h) {
      // Spread around the MSDs of the test series, so that the p-values lie
      // between 0 and 1.
      const double msd = 0.10 + 0.02 * ((record * 3 + h * 5) % records);
      std::snprintf(field, sizeof field, " %.6f", msd);
      text += field;
    }
    text += '\n';
  }
  dir.write(name, text);
}

}  // namespace tests
