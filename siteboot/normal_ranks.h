// Standard normal percentiles and scores: the bridge between rank bins and
// the Gaussian series of the null models.
#pragma once

#include <array>
#include <cstdint>

namespace siteboot {

#include "siteboot/normal_ranks_tables.inc"

// The rank bin of z: 1 plus the number of the 99 standard normal
// percentiles at or below z, found with one table look-up and one comparison.
// A grid of cells 1/64 wide over [-4, 4) knows for each cell the bin of its
// lower edge and the one percentile, if any, that lies inside it (percentiles
// lie at least 0.025 apart, so never two in one cell).
struct rank_grid {
  static constexpr int cells = 512;
  std::array<std::int32_t, cells> lower_bin;  // bin of z just above the cell's lower edge (less a margin)
  std::array<double, cells> percentile;       // the percentile inside the cell, or NaN
};

const rank_grid& normal_rank_grid();

inline std::int32_t rank_bin(double z, const rank_grid& grid) {
  double position = (z + 4.0) * 64.0;
  position = position < 0.0 ? 0.0 : position;
  position = position > rank_grid::cells - 1 ? rank_grid::cells - 1 : position;
  const int cell = static_cast<int>(position);
  return grid.lower_bin[cell] + (z >= grid.percentile[cell] ? 1 : 0);
}

// The same bin by counting every percentile: what rank_bin is tested against.
std::int32_t rank_bin_by_count(double z);

}  // namespace siteboot
