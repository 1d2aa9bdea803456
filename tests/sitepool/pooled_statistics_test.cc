/*
 * Drives the steps of pooling by direct calls, without files: accumulate_record adds one record to
 * the sums of its hour, normalise_statistics turns the sums of the hours in a set into shares, and
 * compute_axis_limits reads the shares of hour 24, the pooled line. The steps share one
 * pooled_statistics, whose arrays take the hour as first index and, in the histograms, the bin
 * less one as second. Cases start from a fresh object, and the expected values rely on its counts
 * and sums starting at zero.
 */
#include "sitepool/pooled_statistics.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace sitepool {

namespace {

constexpr float miss = common::preset_miss;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

std::array<float, common::n_bins> flat_frequencies() {
  std::array<float, common::n_bins> freq;
  freq.fill(0.01f);
  return freq;
}

TEST(AccumulateRecord, PValueLandsInItsBin) {
  struct row {
    const char* name;
    float p;
    std::int32_t nbins_p;
    std::int32_t bin;  // 0: in no bin
  };
  // A bin includes its lower edge and not its upper one: 0.5 with 4 bins gives 0.5 * 4 = 2 whole
  // bins below it, hence bin 3. Values of 1 and above, and NaN, are held in the last bin, while
  // negative ones are dropped from the histogram.
  const row rows[] = {
      {"0 in the first bin", 0.0f, 20, 1},
      {"-0 in the first bin", -0.0f, 20, 1},
      {"just below 1/20", 0.0499f, 20, 1},
      {"0.05 as read", 0.05f, 20, 2},
      {"0.5 with one bin", 0.5f, 1, 1},
      {"0.999 in the last bin", 0.999f, 20, 20},
      {"1 in the last bin", 1.0f, 20, 20},
      {"above 1 in the last bin", 1.5f, 20, 20},
      {"infinity in the last bin", inf, 20, 20},
      {"NaN in the last bin", nan, 20, 20},
      {"1 with 100 bins", 1.0f, 100, 100},
      {"0.99 with 100 bins", 0.99f, 100, 100},
      {"0.5 with 4 bins", 0.5f, 4, 3},
      {"slightly negative in no bin", -0.01f, 20, 0},
      {"miss in no bin", miss, 20, 0},
      {"minus infinity in no bin", -inf, 20, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto stats = std::make_unique<pooled_statistics>();
    accumulate_record(*stats, 6, r.p, flat_frequencies(), r.nbins_p, miss);
    // The record counts for its hour even when its p-value falls in no bin.
    EXPECT_EQ(stats->n_per_hour[6], 1);
    // All 100 slots are checked, not just the first nbins_p, so a count outside the bins in use
    // shows up. The loop starts at 1, so a row with bin 0 expects zeros throughout.
    for (std::int32_t bin = 1; bin <= 100; ++bin) {
      EXPECT_EQ(stats->p_hist[6][bin - 1], bin == r.bin ? 1.0f : 0.0f) << "bin " << bin;
    }
  }
}

TEST(AccumulateRecord, SmallPValuesCountBelowEachThreshold) {
  struct row {
    const char* name;
    float p;
    float le_001, le_01, le_05;
  };
  // The thresholds include their own value as a float: 0.01f counts for 0.01 and 0.05 but not for
  // 0.001. Values at or below miss are missing and count nowhere, which is why -1.0e8 differs from
  // -0.5.
  const row rows[] = {
      {"0", 0.0f, 1, 1, 1},
      {"0.001 as read", 0.001f, 1, 1, 1},
      {"just above 0.001", 0.0011f, 0, 1, 1},
      {"0.01 as read", 0.01f, 0, 1, 1},
      {"0.05 as read", 0.05f, 0, 0, 1},
      {"just above 0.05", 0.050001f, 0, 0, 0},
      {"1", 1.0f, 0, 0, 0},
      {"NaN", nan, 0, 0, 0},
      {"miss", miss, 0, 0, 0},
      {"beyond miss", -1.0e8f, 0, 0, 0},
      // A negative value that is not missing is small, however odd.
      {"-0.5", -0.5f, 1, 1, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto stats = std::make_unique<pooled_statistics>();
    accumulate_record(*stats, 24, r.p, flat_frequencies(), 20, miss);
    EXPECT_EQ(stats->p_le_001[24], r.le_001);
    EXPECT_EQ(stats->p_le_01[24], r.le_01);
    EXPECT_EQ(stats->p_le_05[24], r.le_05);
  }
}

TEST(AccumulateRecord, AddsAllHundredFrequenciesAsRead) {
  auto stats = std::make_unique<pooled_statistics>();
  std::array<float, common::n_bins> freq{};
  freq[0] = 0.5f;
  freq[99] = miss;  // only the first frequency is tested for presence
  accumulate_record(*stats, 0, 0.5f, freq, 10, miss);
  freq[0] = 0.25f;
  freq[99] = 0.0f;
  accumulate_record(*stats, 0, 0.5f, freq, 10, miss);
  // 0.5 and 0.25 are exact in binary, so their sum can be compared for equality. The last bin ends
  // as miss + 0, which shows that a missing value past the first frequency is added like any
  // other.
  EXPECT_EQ(stats->n_per_hour[0], 2);
  EXPECT_EQ(stats->q_pooled[0][0], 0.75f);
  EXPECT_EQ(stats->q_pooled[0][1], 0.0f);
  EXPECT_EQ(stats->q_pooled[0][99], miss);
  EXPECT_EQ(stats->n_per_hour[1], 0);
}

TEST(NormaliseStatistics, HourOfTheSetWithoutRecordsGetsNaNOthersKeepTheirShares) {
  auto stats = std::make_unique<pooled_statistics>();
  std::array<float, common::n_bins> freq{};
  freq[0] = 1.0f;
  // With 4 bins these four values land in bins 1, 3, 3 and 4, so the shares are 1/4, 0, 2/4 and
  // 1/4. Only 0.0 lies below the thresholds, giving 1/4 there.
  for (const float p : {0.0f, 0.5f, 0.7f, 1.0f}) accumulate_record(*stats, 0, p, freq, 4, miss);
  accumulate_record(*stats, 18, 0.3f, freq, 4, miss);  // hour 18 is not in the set

  common::hour_set hours;
  hours.members[0] = 0;
  hours.members[1] = 12;
  // Hour 12 is in the set but has no record, so its shares come from 0 / 0.
  hours.count = 2;
  normalise_statistics(*stats, hours, 4);

  EXPECT_EQ(stats->q_pooled[0][0], 1.0f);
  EXPECT_EQ(stats->q_pooled[0][1], 0.0f);
  EXPECT_EQ(stats->p_hist[0][0], 0.25f);
  EXPECT_EQ(stats->p_hist[0][1], 0.0f);
  EXPECT_EQ(stats->p_hist[0][2], 0.5f);
  EXPECT_EQ(stats->p_hist[0][3], 0.25f);
  EXPECT_EQ(stats->p_le_001[0], 0.25f);
  EXPECT_EQ(stats->p_le_05[0], 0.25f);

  for (const float q : stats->q_pooled[12]) EXPECT_TRUE(std::isnan(q));
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(stats->p_hist[12][i])) << "bin " << i + 1;
  // Bins past nbins_p are not divided, so they keep their 0 even in an hour without records.
  for (std::int32_t i = 4; i < 100; ++i) EXPECT_EQ(stats->p_hist[12][i], 0.0f) << "bin " << i + 1;
  EXPECT_TRUE(std::isnan(stats->p_le_001[12]));
  EXPECT_TRUE(std::isnan(stats->p_le_01[12]));
  EXPECT_TRUE(std::isnan(stats->p_le_05[12]));

  // Outside the set: sums stay as they are.
  EXPECT_EQ(stats->q_pooled[18][0], 1.0f);
  EXPECT_EQ(stats->p_hist[18][1], 1.0f);
}

TEST(ComputeAxisLimits, TallestPooledBarInMultiplesOfFlatTimesOnePointZeroTwo) {
  struct row {
    const char* name;
    std::int32_t nbins_p;
    float p_first, p_last;  // pooled-line shares in bin 1 and bin nbins_p, 0 elsewhere
    float q_first;          // pooled-line mean frequency in rank bin 1; the rest flat
    float rest_q;
    float limit_p, limit_q;
  };
  // A limit is the tallest bar times the number of bins times 1.02. In "taller bar later" p gives
  // 0.75 * 4 = 3 and ranks give 0.03 * 100 = 3, both then times 1.02. Flat ranks give 0.01 * 100 =
  // 1. NaN loses every comparison, so the maximum stays at its start of 0.
  const row rows[] = {
      {"all p in the first bin, flat ranks", 20, 1.0f, 0.0f, 0.01f, 0.01f, 20.0f * 1.02f, 1.02f},
      {"all p in the first of 100 bins", 100, 1.0f, 0.0f, 0.01f, 0.01f, 100.0f * 1.02f, 1.02f},
      {"taller bar later", 4, 0.25f, 0.75f, 0.03f, 0.01f, 3.0f * 1.02f, 3.0f * 1.02f},
      {"NaN bars never raise", 4, nan, nan, nan, nan, 0.0f, 0.0f},
      {"no bars above 0", 4, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto stats = std::make_unique<pooled_statistics>();
    stats->p_hist[24][0] = r.p_first;
    stats->p_hist[24][r.nbins_p - 1] = r.p_last;
    // The fill comes first, as it would otherwise wipe out the value of rank bin 1.
    stats->q_pooled[24].fill(r.rest_q);
    stats->q_pooled[24][0] = r.q_first;
    const axis_limits limits = compute_axis_limits(*stats, r.nbins_p);
    EXPECT_EQ(limits.p, r.limit_p);
    EXPECT_EQ(limits.q, r.limit_q);
  }
}

TEST(ComputeAxisLimits, OnlyThePooledHourCounts) {
  auto stats = std::make_unique<pooled_statistics>();
  // Full bars at hour 0 must leave both limits at 0, since hour 24 is still all zeros.
  stats->p_hist[0][0] = 1.0f;
  stats->q_pooled[0][0] = 1.0f;
  const axis_limits limits = compute_axis_limits(*stats, 20);
  EXPECT_EQ(limits.p, 0.0f);
  EXPECT_EQ(limits.q, 0.0f);
}

}  // namespace

}  // namespace sitepool
