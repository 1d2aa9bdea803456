/*
 * Writes a station's quantile file and its time series from the same climate_mean and
 * climate_spread, so the two agree except for the shift and scale the station asks for. The
 * quantile file is computed without random numbers. The series adds a yearly offset and a
 * departure that persists from record to record, scaled together to unit variance. Its draws come
 * from one stream in a fixed order, so adding or moving a draw changes all values after it.
 */
#include "examples/synthetic_climate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <stdexcept>
#include <string>

#include "common/calendar.h"
#include "common/domain.h"
#include "common/quantile_file.h"
#include "common/series_file.h"

namespace examples {

namespace {

// Day 1..365 of a year without 29 February; 29 February shares day 59 with
// 28 February.
int day_of_year(int month, int day) {
  return common::day_of_year(month, std::min(day, month == 2 ? 28 : 31));
}

double annual_phase(int day) { return 2.0 * std::numbers::pi * (day - 1) / 365.0; }

// Warmest around 20 July, warmest hour of the day near 14 UTC.
double climate_mean(const example_station& s, int day, int hour) {
  // Both cosines reach 1 on day 201 at 14 UTC, where station 10147 has 9.3 + 8.4 + 3.2 = 20.9
  // degrees.
  return s.annual_mean + s.seasonal_amplitude * std::cos(annual_phase(day) - annual_phase(201)) +
         s.daily_amplitude * std::cos(2.0 * std::numbers::pi * (hour - 14) / 24.0);
}

// A quarter more spread in midwinter than on average, a quarter less in summer.
double climate_spread(const example_station& s, int day) {
  // A spread of 3.1 grows to 3.875 on day 15 and falls to about 2.325 half a year later.
  return s.spread * (1.0 + 0.25 * std::cos(annual_phase(day) - annual_phase(15)));
}

// The standard normal quantile of probability p, by bisection of erfc.
double normal_quantile(double p) {
  // The quantile stays between low, whose probability is below p, and high, whose probability is
  // at least p. For p = 0.01 the first middle, 0, has probability 0.5, so high becomes 0. The 200
  // halvings go beyond what a double can resolve.
  double low = -10.0;
  double high = 10.0;
  for (int step = 0; step < 200; ++step) {
    const double middle = 0.5 * (low + high);
    (0.5 * std::erfc(-middle / std::numbers::sqrt2) < p ? low : high) = middle;
  }
  return 0.5 * (low + high);
}

// The float of x rounded to the thousandth: the quantiles the example's files
// have always held, which its expected results were made with.
float thousandths(double x) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", x);
  return std::strtof(text, nullptr);
}

std::FILE* create(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  return file;
}

void finish(std::FILE* file, const std::string& path) {
  const bool failed = std::ferror(file) != 0;
  // fclose stands first in the condition so that the file is closed even when a write has already
  // failed.
  if (std::fclose(file) != 0 || failed) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void write_quantile_file(const example_station& s, const std::string& path) {
  std::array<double, 99> z{};
  for (std::size_t q = 0; q < z.size(); ++q) z[q] = normal_quantile(static_cast<double>(q + 1) / 100.0);

  char lon[32];
  char lat[32];
  std::snprintf(lon, sizeof lon, "%.2f", s.lon);
  std::snprintf(lat, sizeof lat, "%.2f", s.lat);
  const common::quantile_file_station station{s.code, lon, lat};
  common::quantile_values record;
  std::string line;
  std::FILE* file = create(path);
  for (int month = 1; month <= 12; ++month) {
    // 2001 is no leap year, so the file has 365 days of four hours, 1460 records, and none for 29
    // February.
    for (int day = 1; day <= common::days_in_month(2001, month); ++day) {
      const int doy = day_of_year(month, day);
      for (std::size_t slot = 0; slot < example_hours.size(); ++slot) {
        record.month = month;
        record.day = day;
        record.hour = example_hours[slot];
        const double mean = climate_mean(s, doy, record.hour);
        const double spread = climate_spread(s, doy);
        for (std::size_t q = 0; q < z.size(); ++q) {
          // With a scale of 0.8 the 90 % quantile lies 1.03 instead of 1.28 spreads above the
          // mean, so about 15 % of the values exceed it, not 10 %.
          const double quantile = mean + spread * (s.quantile_shift[slot] + s.quantile_scale[slot] * z[q]);
          record.q[q] = thousandths(quantile);
        }
        line.clear();
        common::append_quantile_record(line, station, record);
        std::fputs(line.c_str(), file);
      }
    }
  }
  finish(file, path);
}

void write_series_file(const example_station& s, const std::string& path, random_stream& stream) {
  constexpr float miss = common::preset_miss;
  // Keeps the variance of the departure at 1 from step to step: a persistence of 0.9 gives 0.81 +
  // 0.19. The first departure is drawn with variance 1 too, so the series needs no run-in.
  const double innovation_sd = std::sqrt(1.0 - record_persistence * record_persistence);
  // Offset and departure are independent, so their variances add; dividing by this root brings the
  // sum back to the spread that the quantiles assume.
  const double total_sd = std::sqrt(1.0 + yearly_offset_sd * yearly_offset_sd);
  double departure = normal_deviate(stream);
  std::string line;
  std::FILE* file = create(path);
  for (int year = s.first_year; year <= s.data_end_year; ++year) {
    const double offset = yearly_offset_sd * normal_deviate(stream);
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= common::days_in_month(year, month); ++day) {
        const int doy = day_of_year(month, day);
        for (const int hour : example_hours) {
          departure = record_persistence * departure + innovation_sd * normal_deviate(stream);
          double value = climate_mean(s, doy, hour) + climate_spread(s, doy) * (offset + departure) / total_sd;
          // The uniform number is drawn only for stations with missing values. Only the written
          // value is replaced; departure carries on, so the memory of the series runs through the
          // gap.
          if (s.missing_share > 0.0 && uniform_open(stream) < s.missing_share) value = miss;
          char text[32];
          std::snprintf(text, sizeof text, "%.2f", value);
          line.clear();
          common::append_series_record(line, {year, month, day, hour}, text);
          std::fputs(line.c_str(), file);
        }
      }
    }
  }
  finish(file, path);
}

}  // namespace examples
