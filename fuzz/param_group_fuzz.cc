// read_param_group on fuzzed standard input, with a key of every kind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "param_group.h"
#include "run_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fixed_text<160> infile;
  fixed_text<3> code;
  std::int32_t hour1 = 0, nbins_p = 0;
  bool grads_out = false, l_round_hour = false;
  float miss = 0.0f, scale = 0.0f;
  std::array<param_key, 8> keys{{
      {"infile", ref(infile), "preset.txt"},
      {"code", ref(code)},
      {"hour1", ref(hour1), std::int32_t{6}},
      {"nbins_p", ref(nbins_p)},
      {"grads_out", ref(grads_out), true},
      {"l_round_hour", ref(l_round_hour)},
      {"miss", ref(miss), -9990000.0f},
      {"scale", ref(scale)},
  }};
  std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
  try {
    read_param_group(input, keys);
  } catch (const run_error&) {
    return 0;  // a group that cannot be read: an expected outcome
  }
  // A text is always held at its full length, blank-padded.
  if (infile.padded().size() != 160 || code.padded().size() != 3) __builtin_trap();
  return 0;
}
