// read_param_group on fuzzed standard input, with a key of every kind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/domain.h"
#include "common/param_group.h"
#include "common/run_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  common::param_text infile;
  common::fixed_text<3> code;
  std::int32_t hour1 = 0, nbins_p = 0;
  bool grads_out = false, l_round_hour = false;
  float miss = 0.0f, scale = 0.0f;
  std::array<common::param_key, 8> keys{{
      {"infile", common::ref(infile), "preset.txt"},
      {"code", common::ref(code)},
      {"hour1", common::ref(hour1), std::int32_t{6}},
      {"nbins_p", common::ref(nbins_p)},
      {"grads_out", common::ref(grads_out), true},
      {"l_round_hour", common::ref(l_round_hour)},
      {"miss", common::ref(miss), common::preset_miss},
      {"scale", common::ref(scale)},
  }};
  std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
  try {
    common::read_param_group(input, keys);
  } catch (const common::run_error&) {
    return 0;  // a group that cannot be read: an expected outcome
  }
  // A text is always held at its full length, blank-padded.
  if (infile.padded().size() != 160 || code.padded().size() != 3) __builtin_trap();
  return 0;
}
