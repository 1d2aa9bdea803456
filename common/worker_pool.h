// Work items run on a few threads at once.
#pragma once

#include <cstddef>
#include <functional>

namespace common {

// How many threads run_on_threads uses: `threads` (at least 1), at most one
// per item.
std::size_t worker_count(std::size_t items, int threads);

// Runs work(worker, item) once for each item 0..items-1 on worker_count
// threads, the calling thread among them; items are handed out in order and
// `worker` (0..worker_count-1) names the thread, for state of its own. The
// first exception stops handing out items and is raised once every thread has
// ended. An item's result must not depend on its thread (a random stream is
// seeded from the item, never from the worker).
void run_on_threads(std::size_t items, int threads, const std::function<void(std::size_t worker, std::size_t item)>& work);

}  // namespace common
