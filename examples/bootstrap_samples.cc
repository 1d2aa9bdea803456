/*
 * Simulates histograms whose ranks are uniform and writes one line of MSDs for each. For a sample,
 * every hour's ranks are drawn and counted into bins, compute_histograms turns the counts into
 * MSDs, and print_exact writes them without loss. All draws come from the caller's stream in a
 * fixed order, so the same starting state gives the same records.
 */
#include "examples/bootstrap_samples.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "common/hour_set.h"
#include "sitebins/statistics.h"

namespace examples {

namespace {

// The shortest text that reads back as the same 32-bit float.
void print_exact(std::FILE* file, float value) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  std::fputc(' ', file);
  std::fwrite(text.data(), 1, static_cast<std::size_t>(end - text.data()), file);
}

}  // namespace

void write_bootstrap_file(const example_station& s, const std::array<std::int32_t, 4>& values_per_hour, int samples,
                          const std::string& path, random_stream& stream) {
  const common::hour_set hours = common::build_hour_set(example_hours.front(), example_hours.back(), 6, 23);

  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  for (int sample = 1; sample <= samples; ++sample) {
    sitebins::hour_counts counts;
    for (std::size_t slot = 0; slot < example_hours.size(); ++slot) {
      const auto hour = static_cast<std::size_t>(example_hours[slot]);
      std::array<std::int32_t, common::n_bins> in_bin{};
      // Counting in integers keeps each step exact; a float counter would stick at 16777216, where
      // adding 1 no longer changes it.
      for (std::int32_t value = 0; value < values_per_hour[slot]; ++value)
        ++in_bin[static_cast<std::size_t>(uniform_bin(stream))];
      for (std::size_t bin = 0; bin < in_bin.size(); ++bin) counts.bins[hour][bin] = static_cast<float>(in_bin[bin]);
      counts.total_number[hour] = values_per_hour[slot];
    }
    const sitebins::rank_histograms histograms = sitebins::compute_histograms(counts, hours, common::preset_miss);

    std::fprintf(file, "%.*s %.2f %.2f %d", static_cast<int>(s.code.size()), s.code.data(), s.lon, s.lat, sample);
    for (const std::int32_t hour : example_hours) print_exact(file, histograms.msd[static_cast<std::size_t>(hour)]);
    print_exact(file, histograms.msd[common::pooled_hour]);
    std::fputc('\n', file);
  }
  // The error flag is read before fclose, after which the stream must not be touched; fclose
  // itself can still fail while flushing.
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) throw std::runtime_error("cannot write " + path);
}

}  // namespace examples
