// The quantile file and the quantile table it is loaded into.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "common/domain.h"
#include "common/station.h"
#include "sitebins/parameters.h"

namespace sitebins {

// A cell is one month, day and hour; quantiles(q, month, day, hour) with q
// varying fastest, so the 99 quantiles of a cell are contiguous.
inline constexpr std::size_t quantile_cells = std::size_t{12} * 31 * 24;

constexpr std::size_t quantile_cell(std::int32_t month, std::int32_t day, std::int32_t hour) {
  return static_cast<std::size_t>(month - 1) + 12 * static_cast<std::size_t>(day - 1) +
         372 * static_cast<std::size_t>(hour);
}

enum class cell_order : unsigned char { unknown, sorted, unsorted };

// About 3.5 MB: its owner keeps it on the heap.
struct quantile_table {
  std::array<float, common::n_quantiles * quantile_cells> quantiles;
  // Whether a cell is non-decreasing and without NaN, found out at its first use.
  std::array<cell_order, quantile_cells> order;

  std::span<const float, common::n_quantiles> cell_quantiles(std::size_t cell) const {
    return std::span<const float, common::n_quantiles>(&quantiles[cell * common::n_quantiles], common::n_quantiles);
  }
};

struct loaded_quantiles {
  std::unique_ptr<quantile_table> table;
  // The station fields of the record read last (a bad record gives those
  // before its bad value); missing_station(miss) when the file has none.
  common::station_fields station;
  std::int64_t records_read = 0;    // records read whole
  std::int64_t records_stored = 0;  // of those, the records that name a cell of the table
};

// Fills the table with miss, then stores the 99 quantiles of every record at
// its month, day and hour; 28 February also fills 29 February of its hour.
// Throws run_error naming quantile_file when it cannot be read.
loaded_quantiles load_quantiles(const parameters& p);

}  // namespace sitebins
