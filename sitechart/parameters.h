// The param group of sitechart: its keys, their presets, and the checks made
// before any file is opened.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>

#include "common/domain.h"
#include "common/param_group.h"

namespace sitechart {

struct parameters {
  common::param_text sim_file;
  common::param_text quantile_file;
  common::param_text rank_histogram_file;
  common::param_text grads_data_time_series;
  common::param_text grads_data_rank_histogram;
  std::int32_t year1 = 0;
  std::int32_t year2 = 0;
  std::int32_t month1 = 0;
  std::int32_t month2 = 0;
  common::param_text txt_data_time_series;
  common::param_text txt_data_rank_histogram;
  common::param_text txt_data_quantiles;
  bool include_rank_histograms = true;
  bool l_code_in_char = false;
  bool l_round_6h = false;
  common::param_text out_dir;
  float miss = common::preset_miss;

  // year2 - year1 + 1. Held wide so that no pair of 32-bit years overflows;
  // it is at most max_years and may be 0 or negative.
  std::int64_t nyears = 0;
};

// The key table of the group, bound to the fields of `p`: what
// read_parameters reads and checks, and what --help lists.
std::array<common::param_key, 17> parameter_keys(parameters& p);

// Reads the param group from `input`, then requires every key without preset
// that the run uses and derives nyears. Throws run_error naming the key, or
// the limit of max_years when the date window spans more years.
parameters read_parameters(std::istream& input);

// The group of `p` as another program hands it to sitechart. miss is left to
// its preset.
std::string write_parameters(const parameters& p);

}  // namespace sitechart
