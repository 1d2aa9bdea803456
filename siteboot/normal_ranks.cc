#include "siteboot/normal_ranks.h"

#include <limits>
#include <stdexcept>

namespace siteboot {

namespace {

rank_grid build_rank_grid() {
  rank_grid grid{};
  // A margin far above the rounding of (z + 4) * 64, so that a z that rounds
  // into a neighbouring cell still finds its percentile among the candidates.
  constexpr double margin = 1e-9;
  for (int cell = 0; cell < rank_grid::cells; ++cell) {
    const double low = cell == 0 ? -std::numeric_limits<double>::infinity() : cell / 64.0 - 4.0 - margin;
    const double high = cell == rank_grid::cells - 1 ? std::numeric_limits<double>::infinity()
                                                     : (cell + 1) / 64.0 - 4.0 + margin;
    std::int32_t below = 0;
    double inside = std::numeric_limits<double>::quiet_NaN();  // no comparison with NaN holds
    int inside_count = 0;
    for (const double p : normal_percentiles) {
      if (p < low) {
        ++below;
      } else if (p <= high) {
        inside = p;
        ++inside_count;
      }
    }
    if (inside_count > 1) throw std::logic_error("two percentiles in one cell of the rank grid");
    grid.lower_bin[cell] = 1 + below;
    grid.percentile[cell] = inside;
  }
  return grid;
}

}  // namespace

const rank_grid& normal_rank_grid() {
  static const rank_grid grid = build_rank_grid();
  return grid;
}

std::int32_t rank_bin_by_count(double z) {
  std::int32_t bin = 1;
  for (const double p : normal_percentiles) bin += z >= p ? 1 : 0;
  return bin;
}

}  // namespace siteboot
