/*
 * Computes the MSD rows of bootstrap samples by spreading them over worker threads. For each
 * sample compute_sample_msds derives a random stream, lets simulate_sample fill the worker's
 * counts, and has msds_of_counts turn these into the sample's row. Workers share the plan and the
 * hours read-only, while each has its own counts and workspace.
 */
#include "siteboot/sample_msds.h"

#include <optional>
#include <vector>

#include "common/worker_pool.h"
#include "sitebins/observations.h"
#include "sitebins/statistics.h"

namespace siteboot {

// counts needs hours.count * 100 elements and msds hours.count + 1, the last for the pooled MSD.
void msds_of_counts(std::span<const std::int64_t> counts, const common::hour_set& hours, float miss,
                    std::span<float> msds) {
  // The counts as sitebins holds them: per hour of the day, whole numbers in
  // floats (exact up to 2^24 values in one bin of one hour).
  sitebins::hour_counts by_hour;
  for (std::int32_t i = 0; i < hours.count; ++i) {
    // counts is indexed by slot, by_hour by hour of the day. With the hours 0 and 12, slot 1 reads
    // counts[100] to counts[199] and fills bins[12].
    const auto hour = static_cast<std::size_t>(hours.members[i]);
    std::int64_t total = 0;
    for (std::size_t b = 0; b < common::n_bins; ++b) {
      const std::int64_t count = counts[static_cast<std::size_t>(i) * common::n_bins + b];
      by_hour.bins[hour][b] = static_cast<float>(count);
      total += count;
    }
    by_hour.total_number[hour] = static_cast<std::int32_t>(total);
    by_hour.total_number_pooled += static_cast<std::int32_t>(total);
  }
  const sitebins::rank_histograms histograms = sitebins::compute_histograms(by_hour, hours, miss);
  for (std::int32_t i = 0; i < hours.count; ++i) {
    msds[static_cast<std::size_t>(i)] = histograms.msd[static_cast<std::size_t>(hours.members[i])];
  }
  msds[static_cast<std::size_t>(hours.count)] = histograms.msd[common::pooled_hour];
}

void compute_sample_msds(const sample_plan& plan, const common::hour_set& hours, float miss, std::uint64_t seed,
                         std::int64_t first, std::span<float> rows, int threads) {
  const std::size_t row_size = static_cast<std::size_t>(hours.count) + 1;
  // The size of rows sets the number of samples: with 4 hours a row has 5 floats, so 50 floats ask
  // for 10 samples.
  const std::size_t count = rows.size() / row_size;
  // Each thread's counts and workspace, made by the thread on its first sample.
  struct thread_state {
    std::vector<std::int64_t> counts;
    sample_workspace work;
  };
  std::vector<std::optional<thread_state>> states(common::worker_count(count, threads));
  common::run_on_threads(count, threads, [&](std::size_t worker, std::size_t i) {
    std::optional<thread_state>& state = states[worker];
    if (!state) state.emplace().counts.assign(static_cast<std::size_t>(hours.count) * 100, 0);
    // The stream follows from first + i, not from i alone, so batches can be cut anywhere: sample
    // 7 is the same as i = 7 from first = 0 or i = 2 from first = 5.
    climate::random_stream stream = climate::stream_for_sample(seed, static_cast<std::uint64_t>(first) + i);
    simulate_sample(plan, stream, state->counts, state->work);
    // Each sample writes to its own stretch of rows; these do not overlap, so the threads need no
    // lock.
    msds_of_counts(state->counts, hours, miss, rows.subspan(i * row_size, row_size));
  });
}

}  // namespace siteboot

