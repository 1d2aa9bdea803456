/*
 * Lists where each value of a rank histogram line goes: 7 leading items, then 100 frequencies. The
 * items point into the caller's `station` and `values`, which must outlive their use.
 */
#include "common/input_records.h"

namespace common {

std::array<value_ref, 107> rank_histogram_items(station_fields& station, bool code_in_char,
                                                rank_histogram_values& values) {
  std::array<value_ref, 107> items{};
  items[0] = station_item(station, code_in_char);
  items[1] = ref(station.lon);
  items[2] = ref(station.lat);
  items[3] = ref(values.hour);
  items[4] = ref(values.total_number);
  items[5] = ref(values.msd);
  items[6] = ref(values.p_value);
  for (std::size_t i = 0; i < values.freq.size(); ++i) items[7 + i] = ref(values.freq[i]);
  return items;
}

}  // namespace common
