#include "sample_msds.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace siteboot {

void compute_sample_msds(const sample_plan& plan, const hour_set& hours, float miss, std::uint64_t seed,
                         std::int64_t first, std::span<float> rows, int threads) {
  const std::size_t row_size = static_cast<std::size_t>(hours.count) + 1;
  const std::int64_t count = static_cast<std::int64_t>(rows.size() / row_size);
  std::atomic<std::int64_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  const auto work = [&] {
    try {
      std::vector<std::int64_t> counts(static_cast<std::size_t>(hours.count) * 100);
      std::vector<double> offsets;
      for (std::int64_t i = next++; i < count; i = next++) {
        random_stream stream = stream_for_sample(seed, static_cast<std::uint64_t>(first + i));
        simulate_sample(plan, stream, counts, offsets);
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

// (temporary: through sitebins' tables until its counting phases are callable alone)
#include <memory>
#include "statistics.h"
namespace siteboot {
void msds_of_counts(std::span<const std::int64_t> counts, const hour_set& hours, float miss, std::span<float> msds) {
  thread_local std::unique_ptr<sitebins_tables> tables = std::make_unique<sitebins_tables>();
  sitebins_parameters p;
  p.miss = miss;
  tables->hours = hours;
  for (std::int32_t i = 0; i < hours.count; ++i) {
    const auto h = static_cast<std::size_t>(hours.members[i]);
    std::int64_t total = 0;
    for (int b = 0; b < 100; ++b) {
      tables->freq[h][b] = static_cast<float>(counts[i * 100 + b]);
      total += counts[i * 100 + b];
    }
    tables->total_number[h] = static_cast<std::int32_t>(total);
  }
  compute_frequencies_and_msd(p, *tables);
  for (std::int32_t i = 0; i < hours.count; ++i) msds[i] = tables->msd[hours.members[i]];
  msds[hours.count] = tables->msd[24];
}
}  // namespace siteboot
