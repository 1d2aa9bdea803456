/*
 * Reads a sitepool param group into a pool_params object, with a key table of its own. The steps
 * build on each other: the group fills the fields through the table, the needed keys are checked,
 * and only then is the value of nbins_p judged.
 */
#include "sitepool/pool_params.h"

#include <array>
#include <string>

#include "common/param_group.h"
#include "common/run_error.h"
#include "sitepool/pooled_statistics.h"

namespace sitepool {

pool_params read_pool_params(std::istream& input) {
  pool_params params;
  std::array<common::param_key, 13> keys{{
      {"infile", common::ref(params.infile)},
      {"outfile_p_values", common::ref(params.outfile_p_values)},
      {"outfile_p_freq", common::ref(params.outfile_p_freq)},
      {"outfile_q", common::ref(params.outfile_q)},
      {"outfile_grads", common::ref(params.outfile_grads)},
      {"text_output", common::ref(params.text_output)},
      {"nbins_p", common::ref(params.nbins_p)},
      {"grads_out", common::ref(params.grads_out)},
      {"hour1", common::ref(params.hour1)},
      {"hour2", common::ref(params.hour2)},
      {"hour_step", common::ref(params.hour_step)},
      {"l_code_in_char", common::ref(params.l_code_in_char)},
      {"miss", common::ref(params.miss), common::preset_miss},
  }};
  common::read_param_group(input, keys);

  // Keys without a preset hold nothing until the group sets them; a run on
  // such a value would read or write whatever happened to be there.
  for (const char* name : {"infile", "outfile_p_values", "outfile_p_freq", "outfile_q", "text_output", "nbins_p",
                           "grads_out", "hour1", "hour2", "hour_step", "l_code_in_char"}) {
    // The keys are checked in the order of this list, not in that of the group.
    common::require_defined(keys, name);
  }
  // Looks at grads_out only after the loop has made sure that the group set it.
  if (params.grads_out) common::require_defined(keys, "outfile_grads");

  // Keeps nbins_p usable as a bin count: 1 and max_p_bins themselves are accepted.
  if (params.nbins_p < 1 || params.nbins_p > max_p_bins) {
    throw common::run_error("nbins_p = " + std::to_string(params.nbins_p) + " lies outside 1 to " + std::to_string(max_p_bins));
  }
  return params;
}

}  // namespace sitepool
