// The check of a reference-years station's quantile file against siteprep
// quantiles' estimator: the comparison cell by cell, and sitenet refusing a
// station whose quantiles another estimator made while running one whose
// quantiles siteprep made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "climate/reference_quantiles.h"
#include "climate/seasonal_quantiles.h"
#include "common/calendar.h"
#include "common/quantile_file.h"
#include "common/run_error.h"
#include "common/text_fields.h"
#include "common/text_source.h"
#include "sitenet/quantile_check.h"
#include "tests/sitenet/test_network.h"

namespace tests {
namespace {

using sitenet::quantile_mismatch;

// ---- The comparison ----

// An estimate of hours 0, 12 and 18, hour 18 without values: quantile k of a
// day at position p and hour h is (k - 50) / 4 + h + p / 100, so that the
// 50th quantile of 1 January at hour 0 is zero and the cell's largest is 12.25.
climate::quantiles_of_hours test_estimate() {
  climate::quantiles_of_hours estimate;
  for (const int hour : {0, 12, 18}) {
    std::vector<climate::cell_quantiles>& cells = estimate[static_cast<std::size_t>(hour)];
    cells.resize(climate::days_per_year);
    // Hour 18 keeps its cells but gets no values. That differs from an hour that is not in the set
    // at all, and the rows below try both.
    if (hour == 18) continue;
    for (int p = 0; p < climate::days_per_year; ++p) {
      climate::cell_quantiles& cell = cells[static_cast<std::size_t>(p)];
      cell.count = 31;
      for (int k = 1; k <= 99; ++k) {
        // Quantile k sits at index k - 1. On 1 January at hour 0 the values run from -12.25 for k
        // = 1 through 0 for k = 50 to 12.25 for k = 99. The share of p makes neighbouring days
        // differ by 0.01, so a mix-up of days shows.
        cell.q[static_cast<std::size_t>(k - 1)] = static_cast<float>((k - 50) / 4.0 + hour + p / 100.0);
      }
    }
  }
  return estimate;
}

// The records that siteprep would write of the estimate: every day of a leap
// year, hours 0 and 12.
std::vector<common::quantile_values> records_of(const climate::quantiles_of_hours& estimate) {
  std::vector<common::quantile_values> records;
  for (int month = 1; month <= 12; ++month) {
    // The year 2000 gives 29 February a record of its own, with the values of 28 February, whose
    // position it shares. Months, days and hours rise, and this order decides which mismatch of
    // the file comes first.
    for (int day = 1; day <= common::days_in_month(2000, month); ++day) {
      for (const int hour : {0, 12}) {
        const auto position = static_cast<std::size_t>(climate::day_position(month, day));
        records.push_back({month, day, hour, estimate[static_cast<std::size_t>(hour)][position].q});
      }
    }
  }
  return records;
}

using records = std::vector<common::quantile_values>;

// Quantile k of the estimate's cell.
float q_of(int month, int day, int hour, int k) {
  // The formula of test_estimate written a second time, so that expected values do not come from
  // the estimate that is being compared.
  return static_cast<float>((k - 50) / 4.0 + hour + climate::day_position(month, day) / 100.0);
}

// Gives a reference into the vector, to be changed in place. It is good only until records are
// added or removed. A cell that is not there is a mistake in the test's own table, hence
// logic_error.
common::quantile_values& record_of(records& r, int month, int day, int hour) {
  for (common::quantile_values& v : r) {
    if (v.month == month && v.day == day && v.hour == hour) return v;
  }
  throw std::logic_error("no such record");
}

void remove_record(records& r, int month, int day, int hour) {
  std::erase_if(r, [&](const common::quantile_values& v) {
    return v.month == month && v.day == day && v.hour == hour;
  });
}

std::string text_of(const records& r) {
  std::string text;
  // The function is found through the namespace of its argument v. Passing the records through
  // text makes the comparison cover the printing and reading of the floats as well.
  for (const common::quantile_values& v : r) append_quantile_record(text, {"10637", "8.5", "50.25"}, v);
  return text;
}

TEST(QuantileCheck, FirstCellBeyondFloatRoundingNamedInTheFilesOrder) {
  // A change is made to the records of a perfect file; expected is the mismatch it must cause, or
  // none. The fields are month, day, hour, quantile, the file's value, the estimated value and the
  // number of values in the cell. Quantile 0 means the cell as a whole, when one side does not
  // have it.
  struct row {
    const char* what;
    std::function<void(records&)> change;
    std::optional<quantile_mismatch> expected;  // in_file and estimated compared as given
  };
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  // The tolerance goes by the largest value of the cell, not by the quantile itself: float epsilon
  // 1.19e-7 * 4 * 12.25 is 5.8e-6. So for the median of 0 on 1 January, 5.0e-6 in the file passes
  // and 7.0e-6 does not. Measured against the 0 itself, any rounding would be a mismatch.
  const std::vector<row> rows{
      {"the estimate itself", [](records&) {}, std::nullopt},
      {"one float step off",
       [](records& r) {
         float& q = record_of(r, 3, 14, 12).q[36];
         // The neighbouring float towards 100, the smallest change there is. Index 36 is quantile
         // 37.
         q = std::nextafter(q, 100.0f);
       },
       std::nullopt},
      // Four steps of 12.25 are 5.8e-6.
      {"a quantile near zero off by steps of the cell's largest",
       [](records& r) { record_of(r, 1, 1, 0).q[49] = 5.0e-6f; }, std::nullopt},
      {"a quantile near zero off by more",
       [](records& r) { record_of(r, 1, 1, 0).q[49] = 7.0e-6f; },
       quantile_mismatch{1, 1, 0, 50, 7.0e-6f, 0.0f, 31}},
      {"a hundredth off",
       [](records& r) { record_of(r, 3, 14, 12).q[36] += 0.01f; },
       quantile_mismatch{3, 14, 12, 37, q_of(3, 14, 12, 37) + 0.01f, q_of(3, 14, 12, 37), 31}},
      {"two cells off: the earlier one of the file",
       [](records& r) {
         // The later day is changed first, so the result cannot follow the order of the changes.
         record_of(r, 5, 1, 0).q[0] = 0.0f;
         record_of(r, 3, 2, 12).q[98] = 0.0f;
       },
       quantile_mismatch{3, 2, 12, 99, 0.0f, q_of(3, 2, 12, 99), 31}},
      {"a cell left out",
       [](records& r) { remove_record(r, 7, 31, 0); },
       quantile_mismatch{7, 31, 0, 0, std::nullopt, q_of(7, 31, 0, 1), 31}},
      // sitebins takes 28 February's quantiles for 29 February.
      {"29 February left out", [](records& r) { remove_record(r, 2, 29, 12); }, std::nullopt},
      {"29 February off",
       [](records& r) { record_of(r, 2, 29, 12).q[0] -= 1.0f; },
       quantile_mismatch{2, 29, 12, 1, q_of(2, 28, 12, 1) - 1.0f, q_of(2, 28, 12, 1), 31}},
      {"a cell of an hour outside the set",
       [](records& r) { r.push_back({4, 1, 6, {}}); }, std::nullopt},
      {"a cell of an hour without values",
       [](records& r) { r.push_back({4, 1, 18, {}}); },
       quantile_mismatch{4, 1, 18, 0, 0.0f, std::nullopt, 0}},
      {"not a number", [](records& r) { record_of(r, 12, 31, 0).q[98] = nan; },
       quantile_mismatch{12, 31, 0, 99, nan, q_of(12, 31, 0, 99), 31}},
      // sitebins keeps the last record of a cell.
      {"a right record after a wrong one",
       [](records& r) {
         // A copy, not a reference: the insertion below moves the records.
         common::quantile_values wrong = record_of(r, 6, 1, 12);
         wrong.q.fill(0.0f);
         r.insert(r.begin(), wrong);
       },
       std::nullopt},
      {"a wrong record after the right one",
       [](records& r) {
         // A copy is added at the end and the right record stays, so the cell occurs twice and the
         // last one has to count. Index 10 is quantile 11.
         common::quantile_values wrong = record_of(r, 6, 1, 12);
         wrong.q[10] = 1.0f;
         r.push_back(wrong);
       },
       quantile_mismatch{6, 1, 12, 11, 1.0f, q_of(6, 1, 12, 11), 31}},
  };
  const climate::quantiles_of_hours estimate = test_estimate();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Every row starts from a fresh, faultless set, so that changes do not add up.
    records file = records_of(estimate);
    r.change(file);
    common::text_source source = common::text_source::from_text(text_of(file));
    // The hours are given out of order on purpose of the comparison: the result must follow the
    // file, not this list. Hour 6 is not in it, so a record at hour 6 is passed over, while one at
    // hour 18 is a mismatch because the estimate has no values there.
    const std::optional<quantile_mismatch> found =
        sitenet::first_quantile_mismatch(sitenet::read_quantile_cells(source, false), estimate, {12, 18, 0});
    // Asserted before either side is dereferenced; a row without a mismatch ends here.
    ASSERT_EQ(found.has_value(), r.expected.has_value());
    if (!found) continue;
    const quantile_mismatch& e = *r.expected;
    EXPECT_EQ(found->month, e.month);
    EXPECT_EQ(found->day, e.day);
    EXPECT_EQ(found->hour, e.hour);
    EXPECT_EQ(found->quantile, e.quantile);
    EXPECT_EQ(found->values, e.values);
    ASSERT_EQ(found->in_file.has_value(), e.in_file.has_value());
    ASSERT_EQ(found->estimated.has_value(), e.estimated.has_value());
    if (e.in_file) {
      // Not a number is unequal even to itself, so it is compared by kind first and by value only
      // when both are numbers.
      EXPECT_EQ(std::isnan(*found->in_file), std::isnan(*e.in_file));
      if (!std::isnan(*e.in_file)) {
        EXPECT_FLOAT_EQ(*found->in_file, *e.in_file);
      }
    }
    if (e.estimated) {
      EXPECT_FLOAT_EQ(*found->estimated, *e.estimated);
    }
  }
}

// Where siteprep could not have made quantiles of the series, the station
// fails with why, and the same remedies.
TEST(QuantileCheck, ASeriesThatTheEstimatorCannotTakeIsRefusedWithTheRemedies) {
  struct row {
    const char* what;
    std::string series;
    std::string why;
  };
  scratch_dir dir;
  // Only the path is needed here, for the expected message; the file is written anew for each row.
  const std::string series = dir.file("series.txt");
  std::string three_days;
  for (int year = 1991; year <= 1995; ++year) {
    // Three days in each of five years make the 15 values of the message, but they cover only
    // three days of the year.
    for (int day = 1; day <= 3; ++day) three_days += std::to_string(year) + " 1 " + std::to_string(day) + " 12 4.5\n";
  }
  const std::vector<row> rows{
      {"a line that is no record", "1991 1 1 12 4.5\n1991 1 2 12 4,5\n",
       series + ", line 2: not a record 'year month day hour value' of a real date and hour 0-23"},
      {"too few days of the year for the seasonal mean", three_days,
       "station 101, hour 12: the 15 values of 1991-1995 cover too few days of the year to fit the seasonal mean"},
  };
  // Left empty: the refusal has to speak of the series, not of this file.
  const std::string quantiles = dir.write("quantiles.txt", "");
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    sitenet::station_entry station;
    station.code = "101";
    station.series = dir.write("series.txt", r.series);
    station.quantiles = quantiles;
    try {
      // Hour 12, the reference years 1991 to 1995 and a window of 15 days.
      sitenet::check_reference_quantiles(station, {12}, {1991, 1995, 15});
      // ADD_FAILURE does not leave the test, so the remaining row is still tried.
      ADD_FAILURE() << "not refused";
    } catch (const common::run_error& refusal) {
      // The whole message is compared, as it has to carry both the reason and the two remedies.
      EXPECT_EQ(std::string(refusal.what()),
                "the quantiles of the reference years 1991-1995 cannot be estimated from the series as siteprep "
                "quantiles does, to check the quantile file: " + r.why +
                    "; make the quantiles with `siteprep quantiles`, or drop the station's reference and window "
                    "columns (its quantiles are then taken as known)");
    }
  }
}

// ---- sitenet ----

// Ten years (1991-2000) of daily values at 12 UTC: a seasonal cycle and noise
// of sd 2, rounded to tenths as stations report.
std::string daily_series(std::uint64_t seed) {
  test_random random(seed);
  std::string text;
  for (int year = 1991; year <= 2000; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= common::days_in_month(year, month); ++day) {
        // The sine is zero at position 110 and peaks a quarter of a year later, near position 201,
        // where the mean value is 12 + 8 = 20.
        const double phase = 2.0 * std::numbers::pi * (climate::day_position(month, day) - 110) / 365.0;
        const double season = 8.0 * std::sin(phase);
        // The Box-Muller transform: two uniform numbers give one normal deviate, scaled to a
        // standard deviation of 2. Taking 1 - u keeps the logarithm finite for a u of 0.
        const double noise = 2.0 * std::sqrt(-2.0 * std::log(1.0 - random.uniform())) *
                             std::cos(2.0 * std::numbers::pi * random.uniform());
        char line[64];
        std::snprintf(line, sizeof line, "%d %d %d 12 %.1f\n", year, month, day, 12.0 + season + noise);
        text += line;
      }
    }
  }
  return text;
}

// The quantiles that a window of raw values gives: the type 6 percentiles of
// the values of 1991-1995 within ±15 days of each day, without the seasonal
// mean that siteprep takes out first.
std::string raw_window_quantiles(const std::string& series, const common::quantile_file_station& station) {
  std::vector<climate::day_value> values;
  common::for_each_line(series, [&](std::size_t, std::string_view line) {
    int year = 0, month = 0, day = 0, hour = 0;
    float value = 0.0f;
    // A line that does not give all five fields is passed over. The series starts in 1991, so the
    // upper limit alone cuts out the reference years 1991 to 1995.
    if (std::sscanf(std::string(line).c_str(), "%d %d %d %d %f", &year, &month, &day, &hour, &value) == 5 &&
        year <= 1995) {
      values.push_back({climate::day_position(month, day), value});
    }
  });
  std::string text;
  for (int month = 1; month <= 12; ++month) {
    // A leap year again, so that 29 February gets a record.
    for (int day = 1; day <= common::days_in_month(2000, month); ++day) {
      const int position = climate::day_position(month, day);
      std::vector<double> window;
      for (const climate::day_value& v : values) {
        const int apart = std::abs(v.position - position);
        // The distance runs around the turn of the year. With 365 positions, 3 and 360 are 357
        // apart one way and 8 the other, so each is in the window of the other.
        if (std::min(apart, climate::days_per_year - apart) <= 15) window.push_back(v.value);
      }
      // The values were collected year by year, and percentiles are read off by rank, so they are
      // put in ascending order first.
      std::sort(window.begin(), window.end());
      const std::array<double, common::n_quantiles> q = climate::weibull_percentiles(window);
      common::quantile_values record{month, day, 12, {}};
      for (std::size_t k = 0; k < q.size(); ++k) record.q[k] = static_cast<float>(q[k]);
      common::append_quantile_record(text, station, record);
    }
  }
  return text;
}

// Three stations share one run: 101 keeps what siteprep made, RAW gets a quantile file made
// another way, and W10 gets a table line that no longer fits its file. One must run and two must
// be refused, without the refusals stopping the rest.
TEST(QuantileCheck, SitenetRefusesQuantilesOfAnotherEstimatorAndRunsSitepreps) {
  scratch_dir dir;
  for (const char* code : {"101", "RAW", "W10"}) {
    std::filesystem::create_directories(dir.path() / "prep" / code);
  }
  dir.write("prep/101/series.txt", daily_series(5));
  const std::string raw_series = dir.write("prep/RAW/series.txt", daily_series(6));
  dir.write("prep/W10/series.txt", daily_series(7));
  dir.write("prep/stations.tsv",
            "code\tname\tlon\tlat\tseries\n"
            "101\tsteady\t8\t50\t101/series.txt\n"
            "RAW\twindowed\t9\t51\tRAW/series.txt\n"
            "W10\tnarrowed\t10\t52\tW10/series.txt\n");
  dir.write("template.param",
            "&param\n"
            "  hour1 = 12, hour2 = 12, hour_step = 6\n"
            "  year1 = 1996, month1 = 1, year2 = 2000, month2 = 12\n"
            "  l_round_hour = .false.\n"
            "/\n");
  // Has to run before the files are tampered with: it makes the quantile files and fills in the
  // table columns that the run needs. No window is asked for, and the check on W10's line below
  // shows that 15 was used.
  const program_result quantiles =
      run_program(SITEPREP_PATH, "", dir.path(),
                  {.arguments = {"quantiles", "--table", "prep/stations.tsv", "--reference", "1991-1995"}});
  ASSERT_EQ(quantiles.exit_status, 0) << describe(quantiles);
  // The table keeps naming RAW's quantile file, which another estimator now made.
  dir.write("prep/RAW/quantiles_1991-1995.txt", raw_window_quantiles(read_file(raw_series), {"RAW", "9", "51"}));
  // W10's line now says a window of ±10 days; its file was made with ±15.
  std::string table = dir.read("prep/stations.tsv");
  // The end of W10's line. The assertion makes sure that the two characters replaced next are the
  // window and not part of another column.
  const std::size_t end = table.find('\n', table.find("W10\t"));
  ASSERT_EQ(table.substr(end - 3, 3), "\t15");
  dir.write("prep/stations.tsv", table.replace(end - 2, 2, "10"));

  const std::vector<std::string> arguments{"run",   "--stations", "prep/stations.tsv", "--template", "template.param",
                                           "--out", "net",        "--samples",         "20"};
  const program_result first = run_sitenet(arguments, dir.path());
  // Failed stations make the exit status 1, though one station was done.
  EXPECT_EQ(first.exit_status, 1) << describe(first) << first.out;
  EXPECT_NE(first.out.find("sitenet: 3 stations: 1 done (1 made now, 0 up to date), 2 failed"), std::string::npos)
      << first.out;
  // Both are caught at the first cell and quantile. RAW's value can be followed by hand: 31 days
  // in five years are 155 values, so quantile 1 has rank 0.01 * 156 = 1.56, and -1.2 + 0.56 * 0.1
  // = -1.144. For W10 the file holds the ±15 day value while the check estimates with the ±10 days
  // of the table.
  EXPECT_EQ(dir.read("net/failed.tsv"),
            "code\tprogram\texit_status\tmessage\n"
            "RAW\tsitenet\t1\tthe quantile file '" + (dir.path() / "prep/RAW/quantiles_1991-1995.txt").string() +
                "' is not what siteprep quantiles makes of the series' reference years 1991-1995 (window ±15 "
                "days), which every bootstrap sample re-estimates: month 1, day 1, hour 12, quantile 1 is -1.144 in "
                "the file and -1.3242748 from the series; make the quantiles with `siteprep quantiles`, or drop the "
                "station's reference and window columns (its quantiles are then taken as known)\n"
            "W10\tsitenet\t1\tthe quantile file '" + (dir.path() / "prep/W10/quantiles_1991-1995.txt").string() +
                "' is not what siteprep quantiles makes of the series' reference years 1991-1995 (window ±10 "
                "days), which every bootstrap sample re-estimates: month 1, day 1, hour 12, quantile 1 is -1.5885314 "
                "in the file and -3.2525651 from the series; make the quantiles with `siteprep quantiles`, or drop the "
                "station's reference and window columns (its quantiles are then taken as known)\n");
  // Refused before their bootstrap.
  EXPECT_FALSE(dir.exists("net/stations/RAW/bootstrap.txt"));
  EXPECT_FALSE(dir.exists("net/stations/W10/bootstrap.txt"));
  EXPECT_TRUE(dir.exists("net/stations/101/done"));

  // The station that passed is not checked or made again; the refused one is.
  const program_result second = run_sitenet(arguments, dir.path());
  // Same arguments and out folder as before. Station 101 now counts as up to date, and the two
  // refusals are found again, so the status is still 1.
  EXPECT_EQ(second.exit_status, 1) << describe(second);
  EXPECT_NE(second.out.find("sitenet: 3 stations: 1 done (0 made now, 1 up to date), 2 failed"), std::string::npos)
      << second.out;

  // Without the reference columns the quantiles are taken as known, and RAW runs.
  dir.write("prep/plain.tsv", "code\tseries\tquantiles\nRAW\tRAW/series.txt\tRAW/quantiles_1991-1995.txt\n");
  // RAW's file is still the one refused above; what differs is the table, which has no reference
  // or window column. A new out folder keeps the earlier refusal out of this run.
  const program_result plain = run_sitenet({"run", "--stations", "prep/plain.tsv", "--template", "template.param",
                                            "--out", "plain", "--samples", "20"},
                                           dir.path());
  EXPECT_EQ(plain.exit_status, 0) << describe(plain) << plain.out;
}

}  // namespace
}  // namespace tests
