// Standard normal deviates by the ziggurat method of Marsaglia and Tsang
// (2000), 256 layers, in the form of Doornik (2005): the layer comes from the
// lowest 8 bits of a draw and the position within it from the top 52, so the
// two never share bits. About 99 % of the deviates take the fast path of one
// draw, one multiplication and one comparison.
#pragma once

#include <array>
#include <cstdint>

#include "climate/random_stream.h"

namespace siteboot {

struct ziggurat_tables {
  std::array<double, 257> x;      // layer edges: x[0] the base's virtual width, x[1] = r, x[256] = 0
  std::array<double, 256> ratio;  // x[i + 1] / x[i]: inside the layer below, no test needed
  std::array<double, 257> f;      // exp(-x² / 2) at the edges
};

// Built once, with the project's own exp and log, so the same on every machine.
const ziggurat_tables& ziggurat();

// The rare paths: the wedges beside the layers and the tail beyond r.
double normal_slow_path(climate::random_stream& stream, std::uint64_t bits, const ziggurat_tables& z);

inline double standard_normal(climate::random_stream& stream, const ziggurat_tables& z) {
  const std::uint64_t bits = climate::next_bits(stream);
  const unsigned layer = static_cast<unsigned>(bits & 0xff);
  // (j + 0.5) 2^-51 - 1 for the top 52 bits j: symmetric about 0 in (-1, 1), exact.
  const double u = (static_cast<double>(bits >> 12) + 0.5) * 0x1p-51 - 1.0;
  if ((u < 0.0 ? -u : u) < z.ratio[layer]) return u * z.x[layer];
  return normal_slow_path(stream, bits, z);
}

}  // namespace siteboot
