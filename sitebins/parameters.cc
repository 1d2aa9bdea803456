#include "sitebins/parameters.h"

#include <array>

#include "common/param_group.h"

namespace sitebins {

parameters read_parameters(std::istream& input) {
  parameters p;
  std::array<common::param_key, 16> keys{{
      {"infile", common::ref(p.infile)},
      {"outfile", common::ref(p.outfile)},
      {"quantile_file", common::ref(p.quantile_file)},
      {"msd_bootstrap_file", common::ref(p.msd_bootstrap_file)},
      {"hour1", common::ref(p.hour1)},
      {"hour2", common::ref(p.hour2)},
      {"hour_step", common::ref(p.hour_step)},
      {"year1", common::ref(p.year1)},
      {"year2", common::ref(p.year2)},
      {"month1", common::ref(p.month1)},
      {"month2", common::ref(p.month2)},
      {"grads_out", common::ref(p.grads_out)},
      {"outfile_grads", common::ref(p.outfile_grads)},
      {"l_code_in_char", common::ref(p.l_code_in_char)},
      {"l_round_hour", common::ref(p.l_round_hour)},
      {"miss", common::ref(p.miss), common::preset_miss},
  }};
  common::read_param_group(input, keys);
  for (const common::param_key& key : keys) {
    if (key.name == "outfile_grads" && !p.grads_out) continue;  // opened only for GrADS output
    common::require_defined(keys, key.name);
  }
  return p;
}

}  // namespace sitebins
