#include "bootstrap.h"

#include <array>

#include "free_record.h"
#include "text_source.h"

void compute_p_values(const sitebins_parameters& p, sitebins_tables& tables) {
  tables.p_value.fill(0.0f);
  tables.n_boot = 0;
  text_source file(p.msd_bootstrap_file.trimmed(), "msd_bootstrap_file");

  std::int32_t unused = 0;
  std::array<float, 25> msd_boot{};
  std::array<value_ref, 4 + 25> items{};
  std::size_t n_items = 0;
  items[n_items++] = station_item(tables.station, p.l_code_in_char);
  items[n_items++] = ref(tables.station.lon);
  items[n_items++] = ref(tables.station.lat);
  items[n_items++] = ref(unused);
  for (const std::int32_t h : tables.hours) items[n_items++] = ref(msd_boot[static_cast<std::size_t>(h)]);
  items[n_items++] = ref(msd_boot[pooled_hour]);
  const std::span<const value_ref> record(items.data(), n_items);

  for (;;) {
    const record_outcome outcome = read_free_record(file, record);
    if (outcome == record_outcome::end) break;
    if (outcome == record_outcome::bad) continue;
    tables.n_boot += 1;
    for (const std::int32_t h : tables.hours) {
      const auto hour = static_cast<std::size_t>(h);
      if (msd_boot[hour] >= tables.msd[hour]) tables.p_value[hour] += 1.0f;
    }
    if (msd_boot[pooled_hour] >= tables.msd[pooled_hour]) tables.p_value[pooled_hour] += 1.0f;
  }

  // No sample at all leaves 0 / 0: the p-values are NaN.
  const float n_boot = static_cast<float>(tables.n_boot);
  for (const std::int32_t h : tables.hours) tables.p_value[static_cast<std::size_t>(h)] /= n_boot;
  tables.p_value[pooled_hour] /= n_boot;
}
