// siteprep quantiles: the quantile files against a numpy computation of the
// same definition, the coverage of later values on a strong seasonal cycle,
// the station table it completes, its warnings and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>

#include "common/domain.h"
#include "climate/seasonal_quantiles.h"
#include "tests/support/test_support.h"

namespace tests {
namespace {

using climate::cell_quantiles;
using climate::day_value;

// The same interpreter that numpy_installed() asks, so the answer holds for the one that runs the
// script.
const char* const python = "/usr/bin/python3";

// The program runs inside the scratch directory, so the tests pass relative paths and the messages
// they compare hold no path that changes from run to run.
program_result run_siteprep(const std::vector<std::string>& arguments, const scratch_dir& dir) {
  return run_program(SITEPREP_PATH, "", dir.path(), {.arguments = arguments});
}

// A missing interpreter also gives a non-zero status from the shell, so it leads to a skip just as
// a missing numpy does.
bool numpy_installed() { return std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") == 0; }

// Writes a station whose hours 0 and 12 have a seasonal cycle, gaps, and
// leap years among its reference years, runs siteprep quantiles on it, and
// recomputes every cell with numpy: a least-squares fit of the mean and three
// annual harmonics per hour, the anomalies within ±window days of the cell's
// day on the 365-day year (29 February at 28 February's place, the window
// wrapping round the year), and np.percentile(method="weibull").
constexpr const char* numpy_script = R"py(
import sys, subprocess, datetime
import numpy as np
siteprep, window = sys.argv[1], int(sys.argv[2])
rng = np.random.default_rng(11)
import os
os.makedirs('prep/A01', exist_ok=True)
lines = []
day = datetime.date(1995, 1, 1)
while day <= datetime.date(2005, 12, 31):
    for hour in (0, 12):
        if rng.random() < 0.1:
            continue
        t = day.timetuple().tm_yday
        v = np.float32(8 * np.sin(2 * np.pi * t / 365.25) + (3 if hour == 12 else 0) + rng.gamma(2.0, 1.5))
        lines.append(f'{day.year} {day.month} {day.day} {hour} {v!r}'.replace('np.float32(', '').replace(')', ''))
    day += datetime.timedelta(days=1)
open('prep/A01/series.txt', 'w').write('\n'.join(lines) + '\n')
open('prep/stations.tsv', 'w').write('code\tname\tlon\tlat\tseries\nA01\tsomewhere\t-0.5\t51.25\tA01/series.txt\n')
run = subprocess.run([siteprep, 'quantiles', '--table', 'prep/stations.tsv', '--reference', '1996-2004',
                      '--window', str(window)], capture_output=True, text=True)
if run.returncode != 0:
    sys.exit('siteprep failed: ' + run.stderr)

month_days = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
def position(m, d):
    return sum(month_days[:m - 1]) + min(d, month_days[m - 1]) - 1
records = [l.split() for l in lines]
expected = {}
for hour in (0, 12):
    sel = [(position(int(r[1]), int(r[2])), float(np.float32(r[4]))) for r in records
           if 1996 <= int(r[0]) <= 2004 and int(r[3]) == hour]
    p = np.array([s[0] for s in sel], dtype=float)
    x = np.array([s[1] for s in sel])
    cols = [np.ones_like(p)]
    for k in (1, 2, 3):
        cols += [np.cos(2 * np.pi * k * p / 365), np.sin(2 * np.pi * k * p / 365)]
    coef = np.linalg.lstsq(np.stack(cols, axis=1), x, rcond=None)[0]
    def mean(q):
        return coef[0] + sum(coef[2 * k - 1] * np.cos(2 * np.pi * k * q / 365) +
                             coef[2 * k] * np.sin(2 * np.pi * k * q / 365) for k in (1, 2, 3))
    anomalies = x - mean(p)
    for cell in range(365):
        distance = np.abs(p - cell)
        inside = np.minimum(distance, 365 - distance) <= window
        expected[(cell, hour)] = mean(cell) + np.percentile(anomalies[inside], np.arange(1, 100), method='weibull')

got = [l.split() for l in open('prep/A01/quantiles_1996-2004.txt').read().split('\n')[:-1]]
order = [(int(g[3]), int(g[4]), int(g[5])) for g in got]
cells = [(m, d, h) for m in range(1, 13) for d in range(1, [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1] + 1)
         for h in (0, 12)]
if order != cells:
    sys.exit('the records are not one per calendar day and hour, in calendar order with 29 February after 28th')
worst = 0.0
for g in got:
    if g[:3] != ['A01', '-0.5', '51.25']:
        sys.exit('station fields ' + ' '.join(g[:3]))
    q = np.array([float(v) for v in g[6:]])
    if len(q) != 99 or np.any(np.diff(q) < 0):
        sys.exit('not 99 ascending quantiles: ' + ' '.join(g[:6]))
    worst = max(worst, np.max(np.abs(q - expected[(position(int(g[3]), int(g[4])), int(g[5]))])))
if worst > 1e-4:
    sys.exit(f'a quantile differs from numpy by {worst}')
print('checked', len(got), 'records, largest difference', worst)
)py";

// The script makes its own input, runs siteprep and compares, so this test only looks at the
// outcome. Its series covers 1995 to 2005 while the reference is 1996 to 2004, so a year wrongly
// let in at either end would shift the quantiles. A difference of up to 1e-4 is accepted.
TEST(SiteprepQuantiles, EqualANumpyComputationOfTheSameDefinition) {
  if (!numpy_installed()) GTEST_SKIP() << "numpy is missing for /usr/bin/python3 (Debian package python3-numpy)";
  // 182 days on either side make 365 positions, the whole circular year, so each cell sees all the
  // anomalies of its hour. With 3 days a window holds at most 7 values from each year.
  for (const char* window : {"15", "3", "182"}) {
    SCOPED_TRACE(window);
    // A fresh directory for each window, as the script writes its table and series under fixed
    // names.
    scratch_dir dir;
    const program_result check =
        run_program(python, "", dir.path(), {.arguments = {"-c", numpy_script, SITEPREP_PATH, window}});
    // Each mismatch ends the script through sys.exit with a text, which gives a non-zero status
    // and puts the reason on its error output.
    ASSERT_EQ(check.exit_status, 0) << describe(check);
    // 732 records are 366 calendar days at two hours. Only the start of the output is compared, as
    // the rest carries the largest difference found.
    EXPECT_EQ(check.out.rfind("checked 732 records", 0), 0u) << check.out;
  }
}

// Box-Muller transform: two uniform numbers give one deviate of mean 0 and standard deviation 1.
// The second deviate the pair could give is not used, so each call takes two numbers from the
// generator.
double normal_deviate(test_random& random) {
  // Taking the number from 1 keeps the logarithm away from zero when uniform() returns 0.
  const double u1 = 1.0 - random.uniform();
  const double u2 = random.uniform();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

// The share of values below the 5th or at and above the 95th quantile of
// their day (a value equal to a quantile counts in the bin above).
double share_outside(const std::vector<day_value>& values, const std::vector<cell_quantiles>& cells) {
  std::size_t outside = 0;
  for (const day_value& v : values) {
    const cell_quantiles& cell = cells[static_cast<std::size_t>(v.position)];
    // Percentile k is at index k - 1, so 4 and 94 are the 5th and the 95th. The two comparisons
    // differ because a value equal to the 5th is inside and one equal to the 95th is outside.
    outside += v.value < cell.q[4] || v.value >= cell.q[94] ? 1 : 0;
  }
  return static_cast<double>(outside) / static_cast<double>(values.size());
}

// On a seasonal cycle of 5 standard deviations, quantiles of 30 reference
// years leave 10 % of 100 later years outside the 5th to 95th quantile;
// quantiles of the raw values of the same windows are widened by the cycle.
TEST(SiteprepQuantiles, TenPercentOfLaterValuesOutsideTheFifthToNinetyFifthOnAStrongSeasonalCycle) {
  test_random random(2024);
  // Appends one value for each of the 365 positions. The generator is captured by reference and
  // runs on from call to call, so the later years are not a repeat of the reference years.
  const auto year_of_values = [&](std::vector<day_value>& values) {
    for (std::int32_t p = 0; p < climate::days_per_year; ++p) {
      // The amplitude is 5 and the noise added below has a standard deviation of 1, which makes
      // the cycle one of 5 standard deviations.
      const double cycle = 5.0 * std::sin(2.0 * std::numbers::pi * (p - 100) / 365.0);
      values.push_back({p, static_cast<float>(12.0 + cycle + normal_deviate(random))});
    }
  };
  std::vector<day_value> reference, later;
  for (int year = 0; year < 30; ++year) year_of_values(reference);
  for (int year = 0; year < 100; ++year) year_of_values(later);

  // A window of 15 days on either side holds 31 days of 30 years, 930 values for a cell.
  const auto cells = climate::hour_quantiles(reference, 15);
  ASSERT_TRUE(cells);
  const double share = share_outside(later, *cells);
  // There are 36500 later values. By chance alone their share scatters by about the root of 0.1 *
  // 0.9 / 36500, or 0.0016, so the tolerance is nearly four times that.
  EXPECT_NEAR(share, 0.10, 0.006);

  // The comparison case: the same windows and percentiles, but on the values themselves, without
  // taking out the seasonal mean first.
  std::vector<cell_quantiles> raw(climate::days_per_year);
  for (std::int32_t p = 0; p < climate::days_per_year; ++p) {
    std::vector<double> window;
    for (const day_value& v : reference) {
      const std::int32_t distance = std::abs(v.position - p);
      // The distance goes the shorter way round the year. Positions 5 and 360 are 355 apart
      // directly but 365 - 355 = 10 across the new year, so they share a window.
      if (std::min(distance, climate::days_per_year - distance) <= 15) window.push_back(v.value);
    }
    std::sort(window.begin(), window.end());
    const auto q = climate::weibull_percentiles(window);
    for (std::size_t k = 0; k < q.size(); ++k) raw[static_cast<std::size_t>(p)].q[k] = static_cast<float>(q[k]);
  }
  const double raw_share = share_outside(later, raw);
  // Where the cycle is steepest it moves by 5 * 2π / 365, about 0.086 a day, or 1.3 standard
  // deviations over 15 days. That drift widens the raw windows, so fewer later values fall outside
  // and the share drops below the 10 % aimed at.
  EXPECT_LT(raw_share, 0.09) << "raw windows: " << raw_share << ", seasonal anomalies: " << share;
}

// The series path is relative to the table's own directory: with the table in prep, it means
// prep/LIN/series.txt.
constexpr const char* one_station_table = "code\tname\tlon\tlat\tseries\nLIN\tLindenberg\t14.12\t52.21\tLIN/series.txt\n";

// Every day of `year` at `hour` with one value, optionally only the first
// `days` days.
std::string constant_series(int year, int hour, const char* value, int days = 366) {
  std::string text;
  int count = 0;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= 31; ++day) {
      // Dividing by 4 is the full leap year rule for 1901 to 2099, which covers the years used
      // here.
      const bool real = day <= (month == 2 ? (year % 4 == 0 ? 29 : 28) : month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31);
      // The count goes up only for real days, because the test for a real day comes first and cuts
      // the other one short. With 200 days of 2001 the last one written is 19 July.
      if (!real || count++ >= days) continue;
      text += std::to_string(year) + " " + std::to_string(month) + " " + std::to_string(day) + " " +
              std::to_string(hour) + " " + value + "\n";
    }
  }
  return text;
}

TEST(SiteprepQuantiles, WritesTheQuantileFileAndCompletesTheTable) {
  scratch_dir dir;
  std::filesystem::create_directories(dir.path() / "prep/LIN");
  dir.write("prep/stations.tsv",
            "# made by siteprep series\n"
            "code\tname\tlon\tlat\tseries\tbootstrap\n"
            "LIN\tLindenberg\t14.12\t52.21\tLIN/series.txt\tLIN/boot.txt\n");
  // The 99 of 2002 lies outside the first reference, so if it leaked in, the quantiles would no
  // longer all be 2.5. It also keeps the reference from spanning the whole series, which would
  // bring a warning.
  dir.write("prep/LIN/series.txt", constant_series(2001, 6, "2.5") + constant_series(2002, 6, "99"));
  const program_result run =
      run_siteprep({"quantiles", "--table", "prep/stations.tsv", "--reference", "2001-2001", "--min-values", "31"}, dir);
  ASSERT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(run.err, "");
  // One year gives each window of 15 days on either side exactly 31 values, just the minimum asked
  // for, so nothing is warned of. 2001 has 365 values but 366 cells, since 29 February gets its
  // own.
  EXPECT_EQ(run.out, "LIN: 366 cells of hours 6 from 365 values of 2001-2001, window ±15 days\n");
  const std::string quantiles = dir.read("prep/LIN/quantiles_2001-2001.txt");
  const std::string q = repeated(" 2.5", common::n_quantiles) + "\n";
  EXPECT_EQ(quantiles.rfind("LIN 14.12 52.21 1 1 6" + q + "LIN 14.12 52.21 1 2 6" + q, 0), 0u);
  // 29 February is written between its neighbours although 2001 has no such day; it takes the
  // quantiles of 28 February's position.
  EXPECT_NE(quantiles.find("LIN 14.12 52.21 2 28 6" + q + "LIN 14.12 52.21 2 29 6" + q + "LIN 14.12 52.21 3 1 6"),
            std::string::npos);
  EXPECT_EQ(std::count(quantiles.begin(), quantiles.end(), '\n'), 366);
  // The comment line and the bootstrap column, which this command does not fill, must survive the
  // rewrite. The new columns go after the existing ones.
  EXPECT_EQ(dir.read("prep/stations.tsv"),
            "# made by siteprep series\n"
            "code\tname\tlon\tlat\tseries\tbootstrap\tquantiles\treference\twindow\n"
            "LIN\tLindenberg\t14.12\t52.21\tLIN/series.txt\tLIN/boot.txt\tLIN/quantiles_2001-2001.txt\t2001-2001\t15\n");

  // Another reference and window replace the columns.
  const program_result again =
      run_siteprep({"quantiles", "--table", "prep/stations.tsv", "--reference", "2002-2002", "--window", "3"}, dir);
  ASSERT_EQ(again.exit_status, 0) << describe(again);
  // A window of 3 days on either side of one year holds 7 values. No minimum is given this time,
  // and the warning shows the one that then applies, 100.
  EXPECT_EQ(again.err, "siteprep: warning: station LIN: 366 cells have fewer than 100 values (the fewest 7)\n");
  // This run read the table that the first one completed, so the three columns must be overwritten
  // in place and not added a second time.
  EXPECT_EQ(dir.read("prep/stations.tsv"),
            "# made by siteprep series\n"
            "code\tname\tlon\tlat\tseries\tbootstrap\tquantiles\treference\twindow\n"
            "LIN\tLindenberg\t14.12\t52.21\tLIN/series.txt\tLIN/boot.txt\tLIN/quantiles_2002-2002.txt\t2002-2002\t3\n");
  EXPECT_EQ(dir.read("prep/LIN/quantiles_2002-2002.txt").rfind("LIN 14.12 52.21 1 1 6" + repeated(" 99", common::n_quantiles) + "\n", 0), 0u);
}

TEST(SiteprepQuantiles, CellsWithoutValuesAreNotWrittenAndWarnedOf) {
  scratch_dir dir;
  std::filesystem::create_directories(dir.path() / "prep/LIN");
  dir.write("prep/stations.tsv", one_station_table);
  // The first 200 days of 2001, at hour 0; hour 6 has no value at all. A
  // later value keeps the reference years from spanning the whole series.
  dir.write("prep/LIN/series.txt", constant_series(2001, 0, "1", 200) + "2002 1 1 0 1\n");
  // The hours are asked for out of order and one of them has no value, which must lead to a
  // warning and not to a refusal.
  const program_result run = run_siteprep(
      {"quantiles", "--table", "prep/stations.tsv", "--reference", "2001-2001", "--hours", "6,0", "--min-values", "20"},
      dir);
  ASSERT_EQ(run.exit_status, 0) << describe(run);
  // Hour 0: days 1 to 200 plus 15 days on either side (1 January's window
  // reaches back into December); 29 February is written with 28 February.
  EXPECT_EQ(run.err,
            "siteprep: warning: station LIN: 38 cells have fewer than 20 values (the fewest 1); 501 cells have no "
            "value and are not written\n");
  // Written: the 215 days from 1 January to 3 August (29 February among
  // them) and 17 to 31 December, all at hour 0.
  std::istringstream records(dir.read("prep/LIN/quantiles_2001-2001.txt"));
  std::string code, lon, lat, rest;
  int month, day, hour, written = 0;
  // The rest of each line, the quantiles, is swallowed by getline so that the next turn starts at
  // a new record. The loop ends when no further code can be read.
  while (records >> code >> lon >> lat >> month >> day >> hour && std::getline(records, rest)) {
    ++written;
    EXPECT_EQ(hour, 0);
    EXPECT_TRUE(month < 8 || (month == 8 && day <= 3) || (month == 12 && day >= 17)) << month << "-" << day;
  }
  EXPECT_EQ(written, 2 * 366 - 501);
}

// Reference years without values, and reference years spanning the whole
// series (whose quantiles a check of the series would test against the very
// values they came from), are said once per station; the files are written.
TEST(SiteprepQuantiles, WarnsOfReferenceYearsWithoutValuesOrSpanningTheWholeSeries) {
  const std::string years_2012_to_2015 = constant_series(2012, 0, "1") + constant_series(2013, 0, "2") +
                                         constant_series(2014, 0, "3") + constant_series(2015, 0, "4");
  struct row {
    const char* reference;
    std::string series;
    std::string err;
  };
  // The first row has a value in both reference years and other years around them, so it must stay
  // silent. 2011-2016 meets both conditions and still gets a single warning that joins them. With
  // 2013 empty, the overlap is still given by its first and last year, 2012-2014. In the last row
  // 2016 would extend the series past the reference if its missing value counted.
  const std::vector<row> rows{
      {"2013-2014", years_2012_to_2015, ""},
      {"2010-2013", years_2012_to_2015,
       "siteprep: warning: station LIN: 2 of the 4 reference years 2010-2013 have values; the series overlaps them "
       "in 2012-2013\n"},
      {"2012-2015", years_2012_to_2015,
       "siteprep: warning: station LIN: the reference years 2012-2015 span the whole series (2012-2015): a check of "
       "it tests the values its quantiles came from\n"},
      {"2011-2016", years_2012_to_2015,
       "siteprep: warning: station LIN: 4 of the 6 reference years 2011-2016 have values and span the whole series "
       "(2012-2015): a check of it tests the values its quantiles came from\n"},
      // A year without values inside the series.
      {"2012-2014", constant_series(2012, 0, "1") + constant_series(2014, 0, "3") + constant_series(2015, 0, "4"),
       "siteprep: warning: station LIN: 2 of the 3 reference years 2012-2014 have values; the series overlaps them "
       "in 2012-2014\n"},
      // A value at the missing-value code is no value of its year.
      {"2012-2015", years_2012_to_2015 + "2016 1 1 0 -9990000\n",
       "siteprep: warning: station LIN: the reference years 2012-2015 span the whole series (2012-2015): a check of "
       "it tests the values its quantiles came from\n"},
  };
  for (const row& r : rows) {
    // The reference alone would not tell the rows apart, as 2012-2015 occurs twice.
    SCOPED_TRACE(std::string(r.reference) + ", " + r.err);
    scratch_dir dir;
    std::filesystem::create_directories(dir.path() / "prep/LIN");
    dir.write("prep/stations.tsv", one_station_table);
    dir.write("prep/LIN/series.txt", r.series);
    // A minimum of 1 silences the warning about cells with few values, so the error output holds
    // nothing but what is said of the reference years.
    const program_result run = run_siteprep(
        {"quantiles", "--table", "prep/stations.tsv", "--reference", r.reference, "--min-values", "1"}, dir);
    ASSERT_EQ(run.exit_status, 0) << describe(run);
    EXPECT_EQ(run.err, r.err);
    EXPECT_TRUE(dir.exists("prep/LIN/quantiles_" + std::string(r.reference) + ".txt"));
  }
}

// A table saved by a spreadsheet starts with a byte order mark: read past
// it, and written back without.
TEST(SiteprepQuantiles, ReadsATablePastAByteOrderMark) {
  scratch_dir dir;
  std::filesystem::create_directories(dir.path() / "prep/LIN");
  dir.write("prep/stations.tsv", "\xEF\xBB\xBF" + std::string(one_station_table));
  // The value of 2002 keeps the reference from spanning the whole series, so the error output can
  // be expected empty.
  dir.write("prep/LIN/series.txt", constant_series(2001, 6, "2.5") + constant_series(2002, 6, "3"));
  const program_result run =
      run_siteprep({"quantiles", "--table", "prep/stations.tsv", "--reference", "2001-2001", "--min-values", "1"}, dir);
  ASSERT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.read("prep/stations.tsv"),
            "code\tname\tlon\tlat\tseries\tquantiles\treference\twindow\n"
            "LIN\tLindenberg\t14.12\t52.21\tLIN/series.txt\tLIN/quantiles_2001-2001.txt\t2001-2001\t15\n");
}

TEST(SiteprepQuantiles, RefusalsNameTheStationOrTableAndLeaveTheTable) {
  struct row {
    const char* what;
    std::string table;
    std::string series;
    std::vector<std::string> arguments;
    std::string err;
  };
  // The seven values for the seasonal mean are as many as its terms but lie on only three days, so
  // counting values would not be enough to refuse them. The UTF-16 table is given its length of 12
  // because its zero bytes would otherwise end the string, and its mark is a separate literal so
  // that the "c" is not read as part of the hex escape. The long code is cut to 80 characters in
  // the message.
  const std::vector<row> rows{
      {"no value in the reference years", one_station_table, constant_series(2001, 0, "1"),
       {"--reference", "1981-2000"},
       "siteprep: station LIN: no value in the reference years 1981-2000 of prep/LIN/series.txt\n"},
      {"too few days for the seasonal mean", one_station_table,
       "2001 1 1 0 1\n2001 1 1 0 2\n2001 1 2 0 1\n2001 1 2 0 1\n2001 1 3 0 1\n2001 1 3 0 5\n2001 1 3 0 1\n",
       {"--reference", "2001-2001"},
       "siteprep: station LIN, hour 0: the 7 values of 2001-2001 cover too few days of the year to fit the "
       "seasonal mean\n"},
      {"a table without a series column", "code\tname\tlon\tlat\nLIN\tx\t1\t2\n", "", {"--reference", "2001-2001"},
       "siteprep: prep/stations.tsv: the header names no column 'series'\n"},
      {"a table in UTF-16", std::string("\xFF\xFE" "c\0o\0d\0e\0\t\0", 12), "", {"--reference", "2001-2001"},
       "siteprep: 'prep/stations.tsv' is UTF-16 text, not UTF-8: save it as UTF-8 (or ASCII)\n"},
      {"a code of 200 characters", "code\tname\tlon\tlat\tseries\n" + std::string(200, 'L') + "\tx\t1\t2\ts.txt\n", "",
       {"--reference", "2001-2001"},
       "siteprep: prep/stations.tsv, line 2: the code '" + std::string(80, 'L') +
           "...' is neither digits nor three characters\n"},
      {"a code given twice", std::string(one_station_table) + "LIN\tagain\t1\t2\tLIN/series.txt\n",
       constant_series(2001, 0, "1"), {"--reference", "2001-2001"},
       "siteprep: prep/stations.tsv, line 3: the code 'LIN' is given twice (also on line 2)\n"},
      {"a record that is not one", one_station_table, "2001 1 1 0 1\n2001 1 32 0 1\n", {"--reference", "2001-2001"},
       "siteprep: prep/LIN/series.txt, line 2: not a record 'year month day hour value' of a real date and hour "
       "0-23\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scratch_dir dir;
    std::filesystem::create_directories(dir.path() / "prep/LIN");
    dir.write("prep/stations.tsv", r.table);
    // Written for each row, as an empty file where the table is refused anyway, so the count of
    // files at the end is the same for all rows.
    dir.write("prep/LIN/series.txt", r.series);
    std::vector<std::string> arguments{"quantiles", "--table", "prep/stations.tsv"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    const program_result run = run_siteprep(arguments, dir);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, r.err);
    // The table must be the same byte for byte, including the one that could not be decoded.
    EXPECT_EQ(dir.read("prep/stations.tsv"), r.table);
    // The one entry is series.txt itself, so a refused run has left no quantile file behind, whole
    // or partial.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "prep/LIN"),
                            std::filesystem::directory_iterator()),
              1);
  }
}

}  // namespace
}  // namespace tests
