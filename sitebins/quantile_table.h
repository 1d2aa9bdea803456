// The quantile file and the quantile table it is loaded into.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "common/domain.h"
#include "common/station.h"
#include "sitebins/parameters.h"

namespace sitebins {

// A cell is one month, day and hour, numbered in calendar order with the hour
// fastest: the order in which a time series meets them.
inline constexpr std::size_t quantile_cells = std::size_t{12} * 31 * 24;

constexpr std::size_t quantile_cell(std::int32_t month, std::int32_t day, std::int32_t hour) {
  return (static_cast<std::size_t>(month - 1) * 31 + static_cast<std::size_t>(day - 1)) * 24 +
         static_cast<std::size_t>(hour);
}

// The 99 quantiles of every cell. Only the cells that the quantile file
// supplies hold rows of their own, stored in the order the file first names
// them (most often the calendar order of a time series, so a run reads them
// nearly in sequence); every other cell shares one row of miss. A run thus
// touches memory in proportion to the file, not to the calendar.
//
// A row holds, before its quantiles, every twelfth one (the 12th, 24th, ...,
// 96th) as a guide, and after them padding that no value reaches, so that
// the rank bin takes two short runs of vector comparisons and no branch.
class quantile_table {
 public:
  explicit quantile_table(float miss);

  // Stores q as the quantiles of the cell.
  void store(std::size_t cell, std::span<const float, common::n_quantiles> q);

  // Notes, once every row is stored, which cells can take the fast search:
  // quantiles present (the first one's magnitude below that of miss),
  // non-decreasing and free of NaN.
  void classify_rows();

  // The first of the 99 quantiles of the cell.
  const float* cell_quantiles(std::size_t cell) const { return &rows_[row_start_[cell]]; }

  // Whether the cell's quantiles are present, non-decreasing and without NaN.
  bool is_plain(std::size_t cell) const { return plain_[cell]; }

  // The rank bin (1 to 100) of a finite x among the quantiles of a plain
  // cell: one more than the number of quantiles at or below x. The guides at
  // or below x give the run of twelve quantiles where the count ends: those
  // before it are all at or below x, those after it all above.
  std::int32_t plain_rank_bin(std::size_t cell, float x) const {
    const float* const q = cell_quantiles(cell);
    const float4 v = {x, x, x, x};
    const lanes4 guides = (load_float4(q - guides_per_row) <= v) + (load_float4(q - guides_per_row + 4) <= v);
    const std::int32_t run = -(guides[0] + guides[1] + guides[2] + guides[3]);
    const float* const s = q + 12 * run;
    const lanes4 in_run = (load_float4(s) <= v) + (load_float4(s + 4) <= v) + (load_float4(s + 8) <= v);
    return 12 * run - (in_run[0] + in_run[1] + in_run[2] + in_run[3]) + 1;
  }

 private:
  using float4 = float __attribute__((vector_size(16)));
  using lanes4 = std::int32_t __attribute__((vector_size(16)));  // -1 where a comparison holds
  static float4 load_float4(const float* p) {
    float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }

  static constexpr std::size_t guides_per_row = 8;
  // Up to the end of the last run of twelve, q[96..107].
  static constexpr std::size_t padded_quantiles = 108;
  static constexpr std::size_t row_floats = guides_per_row + padded_quantiles;

  // Writes q with its guides and padding into the row whose quantiles start at `start`.
  void write_row(std::size_t start, std::span<const float, common::n_quantiles> q);

  // The offset in rows_ of each cell's first quantile; the first row is that of miss.
  std::array<std::uint32_t, quantile_cells> row_start_{};
  std::array<bool, quantile_cells> plain_{};
  std::vector<float> rows_;
  float miss_;
};

// True when q is non-decreasing and holds no NaN.
bool is_sorted_without_nan(std::span<const float> q);

struct loaded_quantiles {
  quantile_table table;
  // The station fields of the record read last (a bad record gives those
  // before its bad value); missing_station(miss) when the file has none.
  common::station_fields station;
  std::int64_t records_read = 0;    // records read whole
  std::int64_t records_stored = 0;  // of those, the records that name a cell of the table
};

// Stores the 99 quantiles of every record at its month, day and hour, a cell
// that no record names holding miss; 28 February also fills 29 February of
// its hour. Throws run_error naming quantile_file when it cannot be read.
loaded_quantiles load_quantiles(const parameters& p);

}  // namespace sitebins
