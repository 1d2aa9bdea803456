#include "climate/random_stream.h"

#include <gtest/gtest.h>

#include <set>

namespace climate {
namespace {

// The published reference outputs: xoshiro256** from the state {1, 2, 3, 4},
// and splitmix64 started at 0.
TEST(RandomStream, XoshiroGivesItsReferenceOutputs) {
  random_stream stream{{1, 2, 3, 4}};
  EXPECT_EQ(next_bits(stream), 11520u);
  EXPECT_EQ(next_bits(stream), 0u);
  EXPECT_EQ(next_bits(stream), 1509978240u);
  EXPECT_EQ(next_bits(stream), 1215971899390074240u);
}

TEST(RandomStream, SplitmixGivesItsReferenceOutput) {
  EXPECT_EQ(splitmix64_mix(0 + splitmix64_gamma), 0xe220a8397b1dcdafu);
}

// Sample s takes the splitmix64 outputs 4s + 1 ... 4s + 4: no two samples of
// one seed share a state word.
TEST(RandomStream, SamplesOfOneSeedShareNoStateWord) {
  std::set<std::uint64_t> words;
  for (std::uint64_t sample = 0; sample < 1000; ++sample) {
    const random_stream stream = stream_for_sample(7, sample);
    for (const std::uint64_t w : stream.s) EXPECT_TRUE(words.insert(w).second) << "sample " << sample;
  }
  const random_stream again = stream_for_sample(7, 3);
  const random_stream first = stream_for_sample(7, 3);
  EXPECT_EQ(again.s[0], first.s[0]);
  EXPECT_NE(stream_for_sample(8, 3).s[0], first.s[0]);
}

TEST(RandomStream, UniformsStayInsideTheirIntervals) {
  random_stream stream = stream_for_sample(1, 1);
  double low = 1.0, high = 0.0;
  for (int i = 0; i < 100000; ++i) {
    const double a = uniform_closed_open(stream);
    const double b = uniform_open_closed(stream);
    ASSERT_GE(a, 0.0);
    ASSERT_LT(a, 1.0);
    ASSERT_GT(b, 0.0);
    ASSERT_LE(b, 1.0);
    low = std::min(low, a);
    high = std::max(high, a);
  }
  EXPECT_LT(low, 1e-3);
  EXPECT_GT(high, 1.0 - 1e-3);
}

}  // namespace
}  // namespace climate
