// Microbenchmarks of the inner loops: the record reader on common and rare
// record forms (and the time series reader written out for its shape), the
// rank bin search, and the 16.6 field form.
#include <benchmark/benchmark.h>

#include <array>
#include <numeric>
#include <string>

#include "common/fields.h"
#include "common/free_record.h"
#include "common/series_file.h"
#include "common/text_source.h"
#include "sitebins/observations.h"

namespace {

// A text of `records` copies of one record form.
std::string repeated(std::string_view record, int records) {
  std::string text;
  text.reserve(record.size() * static_cast<std::size_t>(records));
  for (int i = 0; i < records; ++i) text += record;
  return text;
}

// Times whole passes over a text of 10,000 equal records: each iteration reads until the outcome
// is no longer ok, which the end of the text brings about. The record has to fill the five items,
// four integers and a float, in that order.
void read_records(benchmark::State& state, std::string_view record) {
  constexpr int records = 10000;
  const std::string text = repeated(record, records);
  std::int32_t year = 0, month = 0, day = 0, hour = 0;
  float value = 0.0f;
  // The references are bound once to the locals above, so every record read overwrites the same
  // five variables.
  const std::array<common::value_ref, 5> items{common::ref(year), common::ref(month), common::ref(day), common::ref(hour), common::ref(value)};
  for (auto _ : state) {
    // A pass uses its source up, so each iteration needs a new one; making it is part of the
    // measured time.
    common::text_source source = common::text_source::from_text(text);
    int read = 0;
    while (common::read_free_record(source, items) == common::record_outcome::ok) ++read;
    benchmark::DoNotOptimize(read);
    benchmark::DoNotOptimize(value);
  }
  // The rate takes the number of records from the constant, not from the count in read, so it
  // holds only for a form that the reader accepts to the end.
  state.SetItemsProcessed(state.iterations() * records);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void record_plain(benchmark::State& state) { read_records(state, "2004 2 29 18 -12.75\n"); }

// The same plain records by the reader written out for the time series shape.
void record_plain_shaped(benchmark::State& state) {
  constexpr int records = 10000;
  const std::string text = repeated("2004 2 29 18 -12.75\n", records);
  common::date_hour time{};
  float value = 0.0f;
  for (auto _ : state) {
    common::text_source source = common::text_source::from_text(text);
    int read = 0;
    // Made anew with each source, so that nothing it holds carries over from the pass before.
    common::time_series_lines lines;
    while (common::read_time_series_record(source, time, value, lines) == common::record_outcome::ok) ++read;
    benchmark::DoNotOptimize(read);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
void record_commas(benchmark::State& state) { read_records(state, "2004,2,29,18,-12.75\n"); }
// 2*2 stands for two values of 2, so the five items become 2004, 2, 2, 18 and -12.75.
void record_repeat(benchmark::State& state) { read_records(state, "2004 2*2 18 -12.75\n"); }
// The D exponent gives the value of the plain record: -1.275 times 10 is -12.75.
void record_d_exponent(benchmark::State& state) { read_records(state, "2004 2 29 18 -1.275D1\n"); }
// The line end falls between the third and fourth items, so 10,000 records take 20,000 lines.
void record_two_lines(benchmark::State& state) { read_records(state, "2004 2 29\n18 -12.75\n"); }

void record_quoted_code(benchmark::State& state) {
  constexpr int records = 10000;
  const std::string text = repeated("'AB' 10.5 50.25\n", records);
  common::fixed_text<3> code;
  float lon = 0.0f, lat = 0.0f;
  const std::array<common::value_ref, 3> items{common::ref(code), common::ref(lon), common::ref(lat)};
  for (auto _ : state) {
    common::text_source source = common::text_source::from_text(text);
    int read = 0;
    while (common::read_free_record(source, items) == common::record_outcome::ok) ++read;
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations() * records);
}

void rank_bin_search(benchmark::State& state) {
  std::array<float, 99> q{};
  std::iota(q.begin(), q.end(), 1.0f);
  std::array<float, 100> counts{};
  // Values in no order, as a real series gives them to the search.
  std::array<float, 4096> values{};
  std::uint32_t state_bits = 12345;
  for (float& v : values) {
    // Unsigned arithmetic wraps at 32 bits. The shift leaves 24 bits, which a float holds exactly;
    // divided by 2^24 they lie in [0, 1), and scaled in [-0.5, 100.5), so values also fall below
    // the first quantile, 1, and above the last, 99.
    state_bits = state_bits * 1664525u + 1013904223u;
    v = static_cast<float>(state_bits >> 8) / 16777216.0f * 101.0f - 0.5f;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index at 4096, a power of two, without a division in the timed loop.
    sitebins::update_frequencies(counts, values[i++ & 4095], q, common::preset_miss);
  }
  benchmark::DoNotOptimize(counts);
  state.SetItemsProcessed(state.iterations());
}

void field_16_6(benchmark::State& state) {
  std::string line;
  // A hundred fields of 16 characters take 1600, so the appends below need not reallocate.
  line.reserve(1700);
  float value = 0.0123456f;
  for (auto _ : state) {
    line.clear();
    for (int i = 0; i < 100; ++i) common::append_real16(line, value + static_cast<float>(i) * 0.001f);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

}  // namespace

BENCHMARK(record_plain);
BENCHMARK(record_plain_shaped);
BENCHMARK(record_commas);
BENCHMARK(record_repeat);
BENCHMARK(record_d_exponent);
BENCHMARK(record_two_lines);
BENCHMARK(record_quoted_code);
BENCHMARK(rank_bin_search);
BENCHMARK(field_16_6);

BENCHMARK_MAIN();
