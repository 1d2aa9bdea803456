// The real GrADS reads every GrADS data file of the programs through the
// descriptor that sitectl writes, and finds at each position the number that
// the program's text output holds for it: the descriptor matches the byte
// layout for each hour set, nbins_p and date window, and UNDEF is miss.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/grads/grads_session.h"
#include "tests/grads/station_inputs.h"
#include "tests/grads/station_runs.h"
#include "tests/support/test_support.h"

namespace tests {

namespace {

// Each row runs sitebins in a fresh folder, takes the hours from its text table, reads the same
// blocks through GrADS in one session and compares the two. The table thus decides which blocks
// are asked for, and its line count is checked first.
TEST(GradsReadback, sitebins_blocks_of_every_hour_set) {
  if (!grads_installed()) GTEST_SKIP() << grads_missing;
  struct row {
    const char* name;
    int hour1, hour2, step;
    int left_out;  // an hour without values: its block and the pooled one are missing
    test_station station;
    bool code_in_char;
  };
  // The value -1 in left_out matches none of the hours 0, 6, 12 and 18, so nothing is left out in
  // those rows.
  const row rows[] = {
      {"four hours, integer code", 0, 18, 6, -1, station_a, false},
      {"counting down, hour 6 without values, text code", 18, 0, -6, 6, station_abc, true},
      {"two hours", 0, 12, 12, -1, station_b, false},
      {"empty hour set: the pooled block alone", 6, 0, 6, -1, station_c, false},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    // Number of hours in the set: 0 to 18 by 6 gives 18 / 6 + 1 = 4, 18 down to 0 by -6 gives 4 as
    // well, and 6 to 0 by +6 gives 0. The branch for negative steps has no test for an empty set,
    // so such a row needs hour1 >= hour2.
    const int hours =
        c.step > 0 ? (c.hour2 >= c.hour1 ? (c.hour2 - c.hour1) / c.step + 1 : 0) : (c.hour1 - c.hour2) / -c.step + 1;
    // The bootstrap file must match the hour set, so the count goes in here; the time series keeps
    // all four hours except the one left out.
    write_station_inputs(dir, c.station, hours, c.left_out);
    std::filesystem::create_directory(dir.path() / "grads");
    const std::string param = sitebins_param(c.station, c.hour1, c.hour2, c.step, c.code_in_char, "grads/rh.grd");
    run_or_fail(SITEBINS_PATH, dir, param);
    ASSERT_EQ(write_descriptors(dir, "sitebins", param), std::vector<std::string>{"grads/rh.grd.ctl"});

    const auto text = lines(dir.read(std::string(c.station.code) + "_rh.txt"));
    // The table has a header, one line for each hour and the pooled line: 6 lines for four hours,
    // 2 for the empty set.
    ASSERT_EQ(text.size(), static_cast<std::size_t>(hours) + 2);
    std::vector<grads_read> reads;
    for (std::size_t i = 1; i < text.size(); ++i) {
      // Word 3 of a table line is the hour. With two digits it serves both as the name of the
      // ensemble member and as the start of the labels, so "6" becomes "06".
      const std::string hour = two_digits(words(text[i])[3]);
      // Only this read selects the member. The reads that follow for the same hour have no "set
      // ens" and rely on GrADS keeping its dimensions, so their order matters. It also sets z back
      // to 1 after the 100 levels of the previous hour's freq.
      reads.push_back({hour + "/longitude", "set ens " + hour + ";set z 1", "longitude"});
      for (const char* v : {"latitude", "count", "msd", "p_value"}) {
        reads.push_back({hour + "/" + v, "", v});
      }
      reads.push_back({hour + "/freq", "set z 1 100", "freq"});
    }
    const std::string out = run_grads(dir, read_script("grads/rh.grd.ctl", reads));

    for (std::size_t i = 1; i < text.size(); ++i) {
      const auto w = words(text[i]);
      const std::string hour = two_digits(w[3]);
      SCOPED_TRACE("hour " + hour);
      // Longitude, latitude, count, MSD and p-value, in the order in which the parts are collected
      // below. Word 3, the hour, is skipped.
      const std::vector<double> head{number(w[1]), number(w[2]), number(w[4]), number(w[5]), number(w[6])};
      std::vector<double> grads_head;
      for (const char* part : {"/longitude", "/latitude", "/count", "/msd", "/p_value"}) {
        const auto v = printed_values(out, hour + part);
        grads_head.insert(grads_head.end(), v.begin(), v.end());
      }
      // For the hour without values the text holds the missing value, and this comparison then
      // demands an undefined value from GrADS.
      expect_same_values(hour + " longitude, latitude, count, msd, p_value", grads_head, head);
      std::vector<double> freq;
      // The bins start at word 7. GrADS was asked for levels 1 to 100, so the size check in the
      // comparison also fails if the line does not hold 100 bins.
      for (std::size_t j = 7; j < w.size(); ++j) freq.push_back(number(w[j]));
      expect_same_values(hour + " freq", printed_values(out, hour + "/freq"), freq);
    }
  }
}

// The joined file is made once and shared by all rows, as only the parameters of sitepool change.
// Both text outputs are compared with the one GrADS file.
TEST(GradsReadback, sitepool_blocks_for_each_hour_set_and_nbins_p) {
  if (!grads_installed()) GTEST_SKIP() << grads_missing;
  scratch_dir dir;
  write_joined_file(dir);

  struct row {
    const char* name;
    int hour1, hour2, step, nbins_p;
  };
  const row rows[] = {
      {"every hour and the pooled lines, 7 bins", 0, 24, 6, 7},
      {"pooled lines first, counting down, one bin", 24, 0, -12, 1},
      {"two hours, 100 bins", 6, 18, 12, 100},
      {"hour 3, which no station has: NaN, undefined in GrADS", 0, 6, 3, 5},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    const std::string param = sitepool_param(c.hour1, c.hour2, c.step, c.nbins_p, "pool.grd");
    // Without this, a run that wrote no GrADS file would leave the file of the previous row to be
    // read. Removing a file that is not there, as in the first row, is no error.
    std::filesystem::remove(dir.path() / "pool.grd");
    run_or_fail(SITEPOOL_PATH, dir, param);
    ASSERT_EQ(write_descriptors(dir, "sitepool", param), std::vector<std::string>{"pool.grd.ctl"});

    const auto p_freq = lines(dir.read("p_freq.txt"));
    const auto q = lines(dir.read("q.txt"));
    // The two tables are walked with one index, so they need the same number of lines, and below
    // the same hour on each line.
    ASSERT_EQ(p_freq.size(), q.size());
    std::vector<grads_read> reads;
    for (std::size_t i = 1; i < q.size(); ++i) {
      const std::string hour = two_digits(words(q[i])[0]);
      // The number of levels follows nbins_p here, while q_pooled always has 100. The q read keeps
      // the member that this one selects.
      reads.push_back({hour + "/p", "set ens " + hour + ";set z 1 " + std::to_string(c.nbins_p), "p_freq"});
      reads.push_back({hour + "/q", "set z 1 100", "q_pooled"});
    }
    const std::string out = run_grads(dir, read_script("pool.grd.ctl", reads));
    for (std::size_t i = 1; i < q.size(); ++i) {
      const auto wp = words(p_freq[i]);
      const auto wq = words(q[i]);
      ASSERT_EQ(wp[0], wq[0]);
      const std::string hour = two_digits(wq[0]);
      std::vector<double> shares;
      // For an hour that no station has the text holds NaN, which number() passes on and the
      // comparison expects to be undefined in GrADS.
      for (std::size_t j = 1; j < wp.size(); ++j) shares.push_back(number(wp[j]));
      expect_same_values(hour + " p_freq", printed_values(out, hour + "/p"), shares);
      std::vector<double> means;
      for (std::size_t j = 1; j < wq.size(); ++j) means.push_back(number(wq[j]));
      expect_same_values(hour + " q_pooled", printed_values(out, hour + "/q"), means);
    }
  }
}

// Time series and quantiles share one descriptor, with the day of the year as time and the slot as
// ensemble member. The level is the year for ts and one of seven quantiles for quant.
TEST(GradsReadback, sitechart_time_series_and_rank_histograms) {
  if (!grads_installed()) GTEST_SKIP() << grads_missing;
  struct row {
    const char* name;
    test_station station;
    bool code_in_char;
    int year1, year2;
    bool histograms;
  };
  // In the last row year1 lies after year2, so nyears becomes 2002 - 2003 + 1 = 0.
  const row rows[] = {
      {"three years with rank histograms, integer code", station_a, false, 2001, 2003, true},
      {"one year without rank histograms, text code", station_abc, true, 2002, 2002, false},
      {"no year: the quantiles alone", station_b, false, 2003, 2002, false},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    write_station_inputs(dir, c.station, 4);
    run_or_fail(SITEBINS_PATH, dir, sitebins_param(c.station, 0, 18, 6, c.code_in_char, "rh.grd"));
    std::filesystem::create_directories(dir.path() / "chart" / "commands");
    const std::string param = sitechart_param(c.station, c.code_in_char, c.year1, c.year2, c.histograms);
    run_or_fail(SITECHART_PATH, dir, param);
    std::vector<std::string> expected_descriptors{"chart/series.grd.ctl"};
    // The order counts, because the list is compared with what sitectl prints: the series
    // descriptor comes first.
    if (c.histograms) expected_descriptors.push_back("chart/histograms.grd.ctl");
    ASSERT_EQ(write_descriptors(dir, "sitechart", param), expected_descriptors);

    const int nyears = c.year2 - c.year1 + 1;
    const std::string slots[] = {"00", "06", "12", "18"};
    std::vector<grads_read> reads;
    for (int s = 1; s <= 4; ++s) {
      const std::string e = std::to_string(s);
      const std::string slot = slots[s - 1];
      const std::string day_and_slot = "set ens " + slot + ";set t 1 365;";
      // Without a year there are no levels to ask for, so the read is left out instead of setting
      // z from 1 to 0.
      if (nyears > 0) reads.push_back({"ts" + e, day_and_slot + "set z 1 " + std::to_string(nyears), "ts"});
      reads.push_back({"quant" + e, day_and_slot + "set z 1 7", "quant"});
    }
    const std::string out = run_grads(dir, read_script("chart/series.grd.ctl", reads));

    // Table lines run by year, day and slot; GrADS prints year (level) fastest, then day.
    const auto series = lines(dir.read("series_table.txt"));
    // A year has 365 * 4 = 1460 lines, and the 1 is the header: 4381 lines for three years, 1 for
    // none.
    ASSERT_EQ(series.size(), 1 + 1460 * static_cast<std::size_t>(nyears));
    // The quantile table repeats its 1460 lines for every year; without a year
    // it is empty, and the quantiles are read from the quantile file instead.
    const auto quantiles = lines(dir.read("quantile_table.txt"));
    const auto quantile_file = lines(dir.read(std::string(c.station.code) + "_q.txt"));
    for (int s = 0; s < 4; ++s) {
      SCOPED_TRACE(slots[s] + std::string(" UTC"));
      std::vector<double> values(365 * static_cast<std::size_t>(nyears));
      for (int year = 0; year < nyears; ++year) {
        for (int day = 0; day < 365; ++day) {
          // Index of a table line: year 1, day 2, slot 3 (all from 0) gives 1 + (365 + 2) * 4 + 3
          // = 1472.
          const auto w = words(series[1 + (static_cast<std::size_t>(year) * 365 + day) * 4 + s]);
          ASSERT_EQ(two_digits(w[5]), slots[s]);
          // Reorders the table to the order GrADS prints: with three years, day 2 of year 1 goes
          // to position 2 * 3 + 1 = 7.
          values[static_cast<std::size_t>(day) * nyears + year] = number(w.back());
        }
      }
      std::vector<double> quants(365 * 7);
      for (int day = 0; day < 365; ++day) {
        for (int q = 0; q < 7; ++q) {
          const std::size_t line = static_cast<std::size_t>(day) * 4 + s;
          constexpr int plotted[7] = {1, 10, 25, 50, 75, 90, 99};
          // The table has a header and holds just the seven plotted quantiles from word 5 on. The
          // quantile file has no header and holds all 99 after six leading words, so quantile 1 is
          // word 6 and quantile 99 word 104. Only the table's first year is compared.
          quants[static_cast<std::size_t>(day) * 7 + q] = nyears > 0
                                                              ? number(words(quantiles[1 + line])[5 + q])
                                                              : number(words(quantile_file[line])[5 + plotted[q]]);
        }
      }
      if (nyears > 0) expect_same_values("ts", printed_values(out, "ts" + std::to_string(s + 1)), values);
      expect_same_values("quant", printed_values(out, "quant" + std::to_string(s + 1)), quants);
    }

    if (!c.histograms) {
      EXPECT_FALSE(dir.exists("chart/histograms.grd.ctl"));
      continue;
    }
    const auto table = lines(dir.read("histogram_table.txt"));
    // A header, the four hours and the pooled line.
    ASSERT_EQ(table.size(), 6u);
    std::vector<grads_read> hist_reads;
    for (std::size_t i = 1; i < table.size(); ++i) {
      const std::string hour = two_digits(words(table[i])[3]);
      hist_reads.push_back({hour, "set ens " + hour + ";set t 1;set z 1 100", "hist"});
    }
    const std::string hist_out = run_grads(dir, read_script("chart/histograms.grd.ctl", hist_reads));
    for (std::size_t i = 1; i < table.size(); ++i) {
      const auto w = words(table[i]);
      std::vector<double> bins;
      // The bins start at word 6 in this table, not at word 7 as in the one of sitebins.
      for (std::size_t j = 6; j < w.size(); ++j) bins.push_back(number(w[j]));
      expect_same_values("hist of hour " + w[3], printed_values(hist_out, two_digits(w[3])), bins);
    }
  }
}

}  // namespace

}  // namespace tests
