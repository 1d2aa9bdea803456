// The param group of sitepool: which files to read and write, the hour set,
// the number of p-value bins and the missing-value code.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>

#include "common/domain.h"
#include "common/param_group.h"

namespace sitepool {

struct parameters {
  common::param_text infile;
  common::param_text outfile_p_values;
  common::param_text outfile_p_freq;
  common::param_text outfile_q;
  common::param_text outfile_grads;
  common::param_text text_output;
  std::int32_t nbins_p = 0;
  bool grads_out = false;
  std::int32_t hour1 = 0;
  std::int32_t hour2 = 0;
  std::int32_t hour_step = 0;
  bool l_code_in_char = false;
  float miss = common::preset_miss;
};

// The key table of the group, bound to the fields of `params`: what
// read_parameters reads and checks, and what --help lists.
std::array<common::param_key, 13> parameter_keys(parameters& params);

// Reads the param group from `input` and checks that every key the run needs
// has a value (outfile_grads only when grads_out is true) and that nbins_p
// lies in 1..100 (max_p_bins). Throws run_error naming the key or limit otherwise.
// The hour set is checked when it is built.
parameters read_parameters(std::istream& input);

// Why sitepool refuses this nbins_p ("nbins_p = 0 lies outside 1 to 100"),
// "" when it takes it: the one check, for the group and for the programs
// that write it.
std::string nbins_p_problem(std::int32_t nbins_p);

// The group of `params` as another program hands it to sitepool (over a
// joined file of stations: the hour set then reaches the pooled hour 24).
std::string write_parameters(const parameters& params);

}  // namespace sitepool
