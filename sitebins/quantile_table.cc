#include "quantile_table.h"

#include <algorithm>
#include <array>

#include "free_record.h"
#include "input_records.h"
#include "text_source.h"

namespace {

void store_quantiles(sitebins_tables& tables, std::int32_t month, std::int32_t day, std::int32_t hour,
                     const std::array<float, n_quantiles>& q) {
  std::copy(q.begin(), q.end(), tables.quantiles.begin() + static_cast<std::ptrdiff_t>(quantile_offset(month, day, hour)));
}

}  // namespace

void load_quantiles(const sitebins_parameters& p, sitebins_tables& tables) {
  tables.quantiles.fill(p.miss);
  text_source file(p.quantile_file.trimmed(), "quantile_file");

  quantile_values record;
  const std::array<value_ref, 105> items = quantile_items(tables.station, p.l_code_in_char, record);

  for (;;) {
    const record_outcome outcome = read_free_record(file, items);
    if (outcome == record_outcome::end) break;
    if (outcome == record_outcome::bad) continue;
    // A record that names no cell of the table is skipped like a bad one.
    const auto& [month, day, hour, q] = record;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23) continue;
    store_quantiles(tables, month, day, hour, q);
    // Leap days take the quantiles of 28 February unless a later record says otherwise.
    if (month == 2 && day == 28) store_quantiles(tables, 2, 29, hour, q);
  }

  tables.quantiles_order.fill(cell_order::unknown);
}
