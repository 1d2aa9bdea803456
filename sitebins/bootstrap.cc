#include "sitebins/bootstrap.h"

#include <array>
#include <span>

#include "common/free_record.h"
#include "common/text_source.h"

namespace sitebins {

p_values compute_p_values(const parameters& p, const common::hour_set& hours, const rank_histograms& histograms,
                          common::station_fields& station) {
  p_values result;
  common::text_source file(p.msd_bootstrap_file.trimmed(), "msd_bootstrap_file");

  std::int32_t unused = 0;
  std::array<float, common::hour_cells> msd_boot{};
  std::array<common::value_ref, 4 + common::hour_cells> items{};
  std::size_t n_items = 0;
  items[n_items++] = common::station_item(station, p.l_code_in_char);
  items[n_items++] = common::ref(station.lon);
  items[n_items++] = common::ref(station.lat);
  items[n_items++] = common::ref(unused);
  for (const std::int32_t h : hours) items[n_items++] = common::ref(msd_boot[static_cast<std::size_t>(h)]);
  items[n_items++] = common::ref(msd_boot[common::pooled_hour]);

  const auto count_if_at_least = [&](std::size_t hour) {
    if (msd_boot[hour] >= histograms.msd[hour]) result.p_value[hour] += 1.0f;
  };
  common::for_each_record(file, std::span<const common::value_ref>(items.data(), n_items), [&] {
    result.n_boot += 1;
    for (const std::int32_t h : hours) count_if_at_least(static_cast<std::size_t>(h));
    count_if_at_least(common::pooled_hour);
  });

  // No sample at all leaves 0 / 0: the p-values are NaN.
  const float n_boot = static_cast<float>(result.n_boot);
  for (const std::int32_t h : hours) result.p_value[static_cast<std::size_t>(h)] /= n_boot;
  result.p_value[common::pooled_hour] /= n_boot;
  return result;
}

}  // namespace sitebins
