/*
 * Loads the quantile file into rows laid out for the fast rank search. load_quantiles passes each
 * record that names a cell to store, which gives the cell a row at its first record and overwrites
 * that row at later ones. classify_rows must come last: until it has run no cell counts as plain,
 * and a row stored afterwards would keep an outdated mark.
 */
#include "sitebins/quantile_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "common/free_record.h"
#include "common/quantile_file.h"
#include "common/text_source.h"

namespace sitebins {

bool is_sorted_without_nan(std::span<const float> q) {
  for (std::size_t k = 0; k < q.size(); ++k) {
    // NaN needs its own test, since a comparison with it is false and would pass as sorted. Equal
    // neighbours are allowed.
    if (std::isnan(q[k]) || (k > 0 && q[k - 1] > q[k])) return false;
  }
  return true;
}

quantile_table::quantile_table(float miss) : rows_(row_floats), miss_(miss) {
  std::array<float, common::n_quantiles> missing;
  missing.fill(miss);
  // The shared row's start, 8, doubles as the mark of a cell without a row of its own.
  row_start_.fill(guides_per_row);
  write_row(guides_per_row, missing);
}

void quantile_table::store(std::size_t cell, std::span<const float, common::n_quantiles> q) {
  if (row_start_[cell] == guides_per_row) {
    // Taken before the resize, when size() is still the old end: rows are 116 floats long, so the
    // first own row starts at 116 + 8 = 124, the next at 240.
    row_start_[cell] = static_cast<std::uint32_t>(rows_.size() + guides_per_row);
    rows_.resize(rows_.size() + row_floats);
  }
  write_row(row_start_[cell], q);
}

void quantile_table::write_row(std::size_t start, std::span<const float, common::n_quantiles> q) {
  float* const row = &rows_[start];
  std::copy(q.begin(), q.end(), row);
  // Above every finite value, so the padding never counts.
  std::fill(row + common::n_quantiles, row + padded_quantiles, std::numeric_limits<float>::infinity());
  float* const guides = row - guides_per_row;
  // Guide 0 is q[11] and guide 7 is q[95]. With three guides at or below x, the search goes on in
  // q[36..47].
  for (std::size_t run = 0; run < guides_per_row; ++run) guides[run] = q[12 * run + 11];
}

void quantile_table::classify_rows() {
  for (std::size_t cell = 0; cell < quantile_cells; ++cell) {
    const std::span<const float> q(cell_quantiles(cell), common::n_quantiles);
    // The shared row fails the first test, as its quantiles equal miss, so its cells go to
    // rank_bin, which returns 0 for them.
    plain_[cell] = std::fabs(q[0]) < std::fabs(miss_) && is_sorted_without_nan(q);
  }
}

loaded_quantiles load_quantiles(const parameters& p) {
  loaded_quantiles loaded{quantile_table(p.miss), common::missing_station(p.miss)};
  common::text_source file(p.quantile_file.trimmed(), "quantile_file");

  common::quantile_values record;
  const auto items = common::quantile_items(loaded.station, p.l_code_in_char, record);
  common::for_each_record(file, items, [&] {
    loaded.records_read += 1;
    // A record that names no cell of the table is skipped like a bad one.
    const auto& [month, day, hour, q] = record;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23) return;
    loaded.records_stored += 1;
    loaded.table.store(quantile_cell(month, day, hour), q);
    // Leap days take the quantiles of 28 February unless a later record says otherwise.
    if (month == 2 && day == 28) loaded.table.store(quantile_cell(2, 29, hour), q);
  });

  loaded.table.classify_rows();
  return loaded;
}

}  // namespace sitebins
