// The quantile file and the quantile table it is loaded into.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

 private:
  // The offset in rows_ of each cell's first quantile; 0 is the row of miss.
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
