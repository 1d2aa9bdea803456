#include "siteboot/normal_deviates.h"

#include <cmath>

#include "siteboot/fixed_math.h"

namespace siteboot {

namespace {

// Marsaglia and Tsang's constants for 256 layers: the start of the tail and
// the area of each layer (the base layer's includes the tail), for the
// unnormalised density exp(-x² / 2).
constexpr double tail_start = 3.6541528853610088;
constexpr double layer_area = 4.92867323399e-3;

double density(double x) { return fixed_exp(-0.5 * x * x); }

ziggurat_tables build_ziggurat() {
  ziggurat_tables z{};
  z.x[0] = layer_area / density(tail_start);
  z.x[1] = tail_start;
  for (int i = 1; i < 255; ++i) z.x[i + 1] = std::sqrt(-2.0 * fixed_log(layer_area / z.x[i] + density(z.x[i])));
  z.x[256] = 0.0;
  for (int i = 0; i < 256; ++i) z.ratio[i] = z.x[i + 1] / z.x[i];
  for (int i = 0; i < 257; ++i) z.f[i] = density(z.x[i]);
  return z;
}

// Marsaglia (1964): beyond r the density, shifted to 0, is bounded by an exponential.
double normal_tail(climate::random_stream& stream) {
  for (;;) {
    const double x = -fixed_log(climate::uniform_open_closed(stream)) / tail_start;
    const double y = -fixed_log(climate::uniform_open_closed(stream));
    if (y + y >= x * x) return tail_start + x;
  }
}

}  // namespace

const ziggurat_tables& ziggurat() {
  static const ziggurat_tables tables = build_ziggurat();
  return tables;
}

double normal_slow_path(climate::random_stream& stream, std::uint64_t bits, const ziggurat_tables& z) {
  for (;;) {
    const unsigned layer = static_cast<unsigned>(bits & 0xff);
    const double u = (static_cast<double>(bits >> 12) + 0.5) * 0x1p-51 - 1.0;
    if ((u < 0.0 ? -u : u) < z.ratio[layer]) return u * z.x[layer];
    if (layer == 0) {
      const double tail = normal_tail(stream);
      return u < 0.0 ? -tail : tail;
    }
    const double x = u * z.x[layer];
    const double height = z.f[layer + 1] + climate::uniform_closed_open(stream) * (z.f[layer] - z.f[layer + 1]);
    if (height < density(x)) return x;
    bits = climate::next_bits(stream);
  }
}

}  // namespace siteboot
