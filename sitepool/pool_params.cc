#include "pool_params.h"

#include <array>
#include <string>

#include "param_group.h"
#include "pooled_statistics.h"
#include "run_error.h"

pool_params read_pool_params(std::istream& input) {
  pool_params params;
  std::array<param_key, 13> keys{{
      {"infile", ref(params.infile)},
      {"outfile_p_values", ref(params.outfile_p_values)},
      {"outfile_p_freq", ref(params.outfile_p_freq)},
      {"outfile_q", ref(params.outfile_q)},
      {"outfile_grads", ref(params.outfile_grads)},
      {"text_output", ref(params.text_output)},
      {"nbins_p", ref(params.nbins_p)},
      {"grads_out", ref(params.grads_out)},
      {"hour1", ref(params.hour1)},
      {"hour2", ref(params.hour2)},
      {"hour_step", ref(params.hour_step)},
      {"l_code_in_char", ref(params.l_code_in_char)},
      {"miss", ref(params.miss), -9990000.0f},
  }};
  read_param_group(input, keys);

  // Keys without a preset hold nothing until the group sets them; a run on
  // such a value would read or write whatever happened to be there.
  for (const char* name : {"infile", "outfile_p_values", "outfile_p_freq", "outfile_q", "text_output", "nbins_p",
                           "grads_out", "hour1", "hour2", "hour_step", "l_code_in_char"}) {
    require_defined(keys, name);
  }
  if (params.grads_out) require_defined(keys, "outfile_grads");

  if (params.nbins_p < 1 || params.nbins_p > max_p_bins) {
    throw run_error("nbins_p = " + std::to_string(params.nbins_p) + " lies outside 1 to " + std::to_string(max_p_bins));
  }
  return params;
}
