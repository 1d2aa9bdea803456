#include "siteboot/sample_msds.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "sitebins/observations.h"
#include "sitebins/statistics.h"

namespace siteboot {

void msds_of_counts(std::span<const std::int64_t> counts, const common::hour_set& hours, float miss,
                    std::span<float> msds) {
  // The counts as sitebins holds them: per hour of the day, whole numbers in
  // floats (exact up to 2^24 values in one bin of one hour).
  sitebins::hour_counts by_hour;
  for (std::int32_t i = 0; i < hours.count; ++i) {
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
  const std::int64_t count = static_cast<std::int64_t>(rows.size() / row_size);
  std::atomic<std::int64_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  const auto work = [&] {
    try {
      std::vector<std::int64_t> counts(static_cast<std::size_t>(hours.count) * 100);
      sample_workspace work;
      for (std::int64_t i = next++; i < count; i = next++) {
        random_stream stream = stream_for_sample(seed, static_cast<std::uint64_t>(first + i));
        simulate_sample(plan, stream, counts, work);
        msds_of_counts(counts, hours, miss, rows.subspan(static_cast<std::size_t>(i) * row_size, row_size));
      }
    } catch (...) {
      const std::lock_guard lock(failure_mutex);
      if (!failure) failure = std::current_exception();
      next = count;
    }
  };
  const int workers = static_cast<int>(std::min<std::int64_t>(threads, count));
  std::vector<std::thread> pool;
  for (int w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace siteboot

