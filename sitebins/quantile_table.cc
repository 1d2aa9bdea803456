#include "sitebins/quantile_table.h"

#include <algorithm>
#include <array>

#include "common/free_record.h"
#include "common/input_records.h"
#include "common/text_source.h"

namespace sitebins {

namespace {

void store_quantiles(quantile_table& table, std::int32_t month, std::int32_t day, std::int32_t hour,
                     const std::array<float, common::n_quantiles>& q) {
  const std::size_t offset = common::n_quantiles * quantile_cell(month, day, hour);
  std::copy(q.begin(), q.end(), table.quantiles.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

loaded_quantiles load_quantiles(const parameters& p) {
  // Not cleared first: every cell is filled with miss just below.
  loaded_quantiles loaded{std::make_unique_for_overwrite<quantile_table>(), common::missing_station(p.miss)};
  quantile_table& table = *loaded.table;
  table.quantiles.fill(p.miss);
  common::text_source file(p.quantile_file.trimmed(), "quantile_file");

  common::quantile_values record;
  const auto items = common::quantile_items(loaded.station, p.l_code_in_char, record);
  common::for_each_record(file, items, [&] {
    loaded.records_read += 1;
    // A record that names no cell of the table is skipped like a bad one.
    const auto& [month, day, hour, q] = record;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23) return;
    loaded.records_stored += 1;
    store_quantiles(table, month, day, hour, q);
    // Leap days take the quantiles of 28 February unless a later record says otherwise.
    if (month == 2 && day == 28) store_quantiles(table, 2, 29, hour, q);
  });

  table.order.fill(cell_order::unknown);
  return loaded;
}

}  // namespace sitebins
