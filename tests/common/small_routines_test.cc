/*
 * Runs four small helpers against fixed expectations: joining a list, parsing a span of years,
 * sharing items among threads and drawing a progress line. The text helpers go through tables of
 * input and result. The thread tests run real threads and record what each did in atomics and in
 * sets under a mutex, to be checked once the call is over. The progress line is written to a
 * scratch file, whose bytes are then compared.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ranges>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/joined.h"
#include "common/reference_years.h"
#include "common/status_line.h"
#include "common/worker_pool.h"
#include "tests/support/test_support.h"

namespace common {

namespace {

TEST(Joined, PutsTheSeparatorBetweenItemsOnly) {
  struct row {
    std::vector<std::string> items;
    const char* separator;
    const char* text;
  };
  const row rows[] = {
      {{}, ", ", ""},
      {{"a"}, ", ", "a"},
      {{"a", "b", "c"}, ", ", "a, b, c"},
      {{"", "b"}, ",", ",b"},  // an empty item keeps its place
      {{"x", ""}, "|", "x|"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(joined(r.items, r.separator), r.text);
  }
  // The items need not be strings: the third argument turns each into text, so 1, 2, 3 (iota
  // leaves out the 4) give their squares.
  EXPECT_EQ(joined(std::views::iota(1, 4), " ", [](int i) { return std::to_string(i * i); }), "1 4 9");
}

TEST(ReferenceYears, ReadsY1DashY2) {
  struct row {
    const char* text;
    std::optional<std::int32_t> first, last;
  };
  // The first character is never the parting dash, so "-10-5" parts at its second dash into -10
  // and 5, and "-1991" has none left and is refused. Blanks, a plus sign, trailing letters and a
  // number too large for 32 bits are refused too.
  const row rows[] = {
      // text          first         last
      {"1991-2020", 1991, 2020},
      {"2000-2000", 2000, 2000},
      {"-10-5", -10, 5},  // the dash after the first character parts the years
      {"-20--10", -20, -10},
      {"2020-1991", std::nullopt, std::nullopt},  // Y1 > Y2
      {"1991", std::nullopt, std::nullopt},
      {"1991-", std::nullopt, std::nullopt},
      {"-1991", std::nullopt, std::nullopt},
      {"1991 -2020", std::nullopt, std::nullopt},
      {"1991-2020x", std::nullopt, std::nullopt},
      {"+1991-2020", std::nullopt, std::nullopt},
      {"1991-99999999999", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string("'") + r.text + "'");
    const std::optional<year_range> range = read_year_range(r.text);
    ASSERT_EQ(range.has_value(), r.first.has_value());
    if (range) {
      EXPECT_EQ(range->first, *r.first);
      EXPECT_EQ(range->last, *r.last);
    }
  }
}

TEST(WorkerPool, RunsEachItemOnceWhateverTheThreadCount) {
  for (const int threads : {0, 1, 3, 8}) {
    for (const std::size_t items : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{200}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(items) + " items");
      std::vector<std::atomic<int>> runs(items);
      std::mutex mutex;
      std::set<std::size_t> workers;
      // One set for each worker number; eight are enough because the largest thread count tried is
      // 8.
      std::set<std::thread::id> thread_of_worker[8];
      run_on_threads(items, threads, [&](std::size_t worker, std::size_t item) {
        ++runs[item];
        // The lock covers the two kinds of set, which workers change at the same time. The run
        // counters are atomic and need none.
        const std::lock_guard<std::mutex> hold(mutex);
        workers.insert(worker);
        thread_of_worker[worker].insert(std::this_thread::get_id());
      });
      for (std::size_t i = 0; i < items; ++i) EXPECT_EQ(runs[i], 1) << "item " << i;
      const std::size_t count = worker_count(items, threads);
      // No more workers than items, and at least one thread: 8 threads with 5 items make 5
      // workers, 0 threads with 200 items make 1, and no items make none.
      EXPECT_EQ(count, std::min<std::size_t>(items, static_cast<std::size_t>(std::max(threads, 1))));
      // Only workers that got an item are looked at, since a quick thread may take them all before
      // another starts.
      for (const std::size_t w : workers) {
        EXPECT_LT(w, count);
        EXPECT_EQ(thread_of_worker[w].size(), 1u) << "worker " << w << " is one thread";
      }
    }
  }
}

TEST(WorkerPool, RaisesTheFirstFailureAfterEveryThreadHasEnded) {
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  try {
    // An item counts as finished before it throws, so the two counters differ only if a thread was
    // still inside an item when the exception came out. The yield makes such an overlap likelier.
    run_on_threads(1000, 4, [&](std::size_t, std::size_t item) {
      ++started;
      std::this_thread::yield();
      ++finished;
      if (item == 3) throw std::runtime_error("item 3 failed");
      if (item == 5) throw std::logic_error("item 5 failed");
    });
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    const std::string what = e.what();
    // With four threads either failing item may be the first to throw, so both messages are
    // accepted.
    EXPECT_TRUE(what == "item 3 failed" || what == "item 5 failed") << what;
  }
  EXPECT_EQ(finished, started);  // every item taken has ended
}

TEST(StatusLine, DrawsOnlyWhenShown) {
  const tests::scratch_dir dir;
  struct row {
    bool shown;
    const char* expected;
  };
  // Each draw goes back to the line start, erases to the end and writes without a newline. Then
  // keep ends the line so that "[2/2] b" stays, note erases and writes a full line, and clear
  // leaves the last erase.
  const row rows[] = {
      {true, "\r\033[K[1/2] a\r\033[K[2/2] b\n\r\033[Knoted\n\r\033[K"},
      {false, "noted\n"},  // a note is written either way
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.shown ? "shown" : "not shown");
    const std::string path = dir.file(r.shown ? "shown" : "hidden");
    std::FILE* stream = std::fopen(path.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    status_line line(r.shown, stream);
    EXPECT_EQ(line.shown(), r.shown);
    line.draw("[1/2] a");
    line.draw("[2/2] b");
    line.keep();
    line.note("noted");
    line.clear();
    // Closing flushes the stream's buffer; before that the file might still lack the text.
    std::fclose(stream);
    EXPECT_EQ(tests::read_file(path), r.expected);
  }
}

}  // namespace

}  // namespace common
