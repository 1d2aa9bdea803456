// The random numbers of the bootstrap samples: xoshiro256** (Blackman and
// Vigna, 2018), each sample with its own stream seeded from (seed, sample)
// through splitmix64 (Steele, Lea and Flood, 2014). Written here rather than
// taken from <random>, whose distributions differ between standard
// libraries: the same seed gives the same file on every machine and with any
// number of threads.
#pragma once

#include <cstdint>

namespace climate {

struct random_stream {
  std::uint64_t s[4];
};

// splitmix64's output for its state `state` (the state before the increment
// is added: the k-th output of the generator started at x is mix(x + k * gamma)).
constexpr std::uint64_t splitmix64_gamma = 0x9e3779b97f4a7c15u;
constexpr std::uint64_t splitmix64_mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

// The stream of sample number `sample`: its four state words are the outputs
// 4·sample + 1 ... 4·sample + 4 of splitmix64 started at `seed`, so the
// streams of different samples never share a seeding output.
constexpr random_stream stream_for_sample(std::uint64_t seed, std::uint64_t sample) {
  random_stream stream{};
  for (std::uint64_t k = 0; k < 4; ++k) stream.s[k] = splitmix64_mix(seed + (4 * sample + k + 1) * splitmix64_gamma);
  return stream;
}

constexpr std::uint64_t rotate_left(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// xoshiro256**: the next 64 bits.
constexpr std::uint64_t next_bits(random_stream& r) {
  const std::uint64_t result = rotate_left(r.s[1] * 5, 7) * 9;
  const std::uint64_t t = r.s[1] << 17;
  r.s[2] ^= r.s[0];
  r.s[3] ^= r.s[1];
  r.s[1] ^= r.s[2];
  r.s[0] ^= r.s[3];
  r.s[2] ^= t;
  r.s[3] = rotate_left(r.s[3], 45);
  return result;
}

// Uniform on [0, 1) in steps of 2^-53.
inline double uniform_closed_open(random_stream& r) { return static_cast<double>(next_bits(r) >> 11) * 0x1p-53; }

// Uniform on (0, 1] in steps of 2^-53: safe to take the logarithm of.
inline double uniform_open_closed(random_stream& r) {
  return static_cast<double>((next_bits(r) >> 11) + 1) * 0x1p-53;
}

}  // namespace climate
