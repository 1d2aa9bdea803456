#include "bootstrap_samples.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "hour_set.h"
#include "statistics.h"
#include "tables.h"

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
  const sitebins_parameters p;  // the preset missing-value code
  auto tables = std::make_unique<sitebins_tables>();
  select_hours(*tables, build_hour_set(example_hours.front(), example_hours.back(), 6, 23));

  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  for (int sample = 1; sample <= samples; ++sample) {
    for (std::size_t slot = 0; slot < example_hours.size(); ++slot) {
      const auto hour = static_cast<std::size_t>(example_hours[slot]);
      std::array<std::int32_t, n_bins> counts{};
      for (std::int32_t value = 0; value < values_per_hour[slot]; ++value)
        ++counts[static_cast<std::size_t>(uniform_bin(stream))];
      for (std::size_t bin = 0; bin < counts.size(); ++bin) tables->freq[hour][bin] = static_cast<float>(counts[bin]);
      tables->total_number[hour] = values_per_hour[slot];
    }
    compute_frequencies_and_msd(p, *tables);

    std::fprintf(file, "%.*s %.2f %.2f %d", static_cast<int>(s.code.size()), s.code.data(), s.lon, s.lat, sample);
    for (const std::int32_t hour : example_hours) print_exact(file, tables->msd[static_cast<std::size_t>(hour)]);
    print_exact(file, tables->msd[pooled_hour]);
    std::fputc('\n', file);
  }
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) throw std::runtime_error("cannot write " + path);
}
