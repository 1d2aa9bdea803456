/*
 * Threads draw item numbers from one shared atomic counter, so none is handed out twice and a
 * thread that finishes early takes the next. The caller is worker 0; the others are joined before
 * the first stored exception is rethrown.
 */
#include "common/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace common {

std::size_t worker_count(std::size_t items, int threads) {
  return std::min(items, static_cast<std::size_t>(std::max(1, threads)));
}

void run_on_threads(std::size_t items, int threads,
                    const std::function<void(std::size_t worker, std::size_t item)>& work) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  const auto run = [&](std::size_t worker) {
    try {
      for (std::size_t item = next++; item < items; item = next++) work(worker, item);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failure_mutex);
      if (!failure) failure = std::current_exception();
      // Each later next++ now yields at least items, which ends the loops; items already begun
      // still run to their end.
      next = items;
    }
  };
  const std::size_t workers = worker_count(items, threads);
  std::vector<std::thread> pool;
  for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(run, w);
  run(0);
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace common
