// The param group of a sitebins run.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>

#include "common/domain.h"
#include "common/param_group.h"

namespace sitebins {

struct parameters {
  common::param_text infile;
  common::param_text outfile;
  common::param_text quantile_file;
  common::param_text msd_bootstrap_file;
  std::int32_t hour1 = 0;
  std::int32_t hour2 = 0;
  std::int32_t hour_step = 0;
  std::int32_t year1 = 0;
  std::int32_t year2 = 0;
  std::int32_t month1 = 0;
  std::int32_t month2 = 0;
  bool grads_out = false;
  common::param_text outfile_grads;
  bool l_code_in_char = false;
  bool l_round_hour = false;
  float miss = common::preset_miss;
};

// The key table of the group, bound to the fields of `p`: what read_parameters
// reads and checks, and what --help lists.
std::array<common::param_key, 16> parameter_keys(parameters& p);

// Reads the group from `input` and checks that every key the run needs has a
// value; throws run_error naming the key otherwise. Other programs that read
// the same group (descriptors, bootstrap samples) call it too.
parameters read_parameters(std::istream& input);

// "hour1 = 0, hour2 = 18, hour_step = 6": the hour set of `p` as the group
// writes it, for messages about it; with `first_and_step_only`, hour2 left out.
std::string hour_set_text(const parameters& p, bool first_and_step_only = false);

// The group of `p` as another program hands it to sitebins: the files first,
// then the hour set, the date window and the rest. Keys that `p` leaves
// without value (an empty file name) are written empty all the same.
std::string write_parameters(const parameters& p);

}  // namespace sitebins
