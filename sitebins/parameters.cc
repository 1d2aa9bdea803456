#include "parameters.h"

#include <array>

#include "param_group.h"

sitebins_parameters read_parameters(std::istream& input) {
  sitebins_parameters p;
  std::array<param_key, 16> keys{{
      {"infile", ref(p.infile)},
      {"outfile", ref(p.outfile)},
      {"quantile_file", ref(p.quantile_file)},
      {"msd_bootstrap_file", ref(p.msd_bootstrap_file)},
      {"hour1", ref(p.hour1)},
      {"hour2", ref(p.hour2)},
      {"hour_step", ref(p.hour_step)},
      {"year1", ref(p.year1)},
      {"year2", ref(p.year2)},
      {"month1", ref(p.month1)},
      {"month2", ref(p.month2)},
      {"grads_out", ref(p.grads_out)},
      {"outfile_grads", ref(p.outfile_grads)},
      {"l_code_in_char", ref(p.l_code_in_char)},
      {"l_round_hour", ref(p.l_round_hour)},
      {"miss", ref(p.miss), -9990000.0f},
  }};
  read_param_group(input, keys);
  for (const param_key& key : keys) {
    if (key.name == "outfile_grads" && !p.grads_out) continue;  // opened only for GrADS output
    require_defined(keys, key.name);
  }
  return p;
}
