// A small deterministic random stream, so that the example data set comes out
// the same on every machine and every run.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace examples {

struct random_stream {
  std::uint64_t state;
};

// splitmix64: 64 well-mixed bits per step.
inline std::uint64_t next_bits(random_stream& stream) {
  std::uint64_t z = (stream.state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

// Uniform in the open interval (0, 1).
inline double uniform_open(random_stream& stream) {
  return (static_cast<double>(next_bits(stream) >> 11) + 0.5) * 0x1p-53;
}

// Standard normal deviate (Box-Muller).
inline double normal_deviate(random_stream& stream) {
  const double radius = std::sqrt(-2.0 * std::log(uniform_open(stream)));
  return radius * std::cos(2.0 * std::numbers::pi * uniform_open(stream));
}

}  // namespace examples
