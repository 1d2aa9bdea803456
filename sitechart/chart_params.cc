/*
 * Reads the run's parameters from one group of keys, checks that the needed ones were given, and
 * derives the number of years. The key table binds each name to a field of the result, so reading
 * the group fills the fields directly, and the same table then answers which keys were defined.
 */
#include "sitechart/chart_params.h"

#include <array>
#include <string>

#include "common/param_group.h"
#include "common/run_error.h"

namespace sitechart {

chart_params read_chart_params(std::istream& input) {
  chart_params p;
  // A third entry is the value a key has when the input leaves it out; the keys with one are not
  // required below.
  std::array<common::param_key, 17> keys{{
      {"sim_file", common::ref(p.sim_file)},
      {"quantile_file", common::ref(p.quantile_file)},
      {"rank_histogram_file", common::ref(p.rank_histogram_file)},
      {"grads_data_time_series", common::ref(p.grads_data_time_series)},
      {"grads_data_rank_histogram", common::ref(p.grads_data_rank_histogram)},
      {"year1", common::ref(p.year1)},
      {"year2", common::ref(p.year2)},
      {"month1", common::ref(p.month1)},
      {"month2", common::ref(p.month2)},
      {"txt_data_time_series", common::ref(p.txt_data_time_series)},
      {"txt_data_rank_histogram", common::ref(p.txt_data_rank_histogram)},
      {"txt_data_quantiles", common::ref(p.txt_data_quantiles)},
      {"include_rank_histograms", common::ref(p.include_rank_histograms), true},
      {"l_code_in_char", common::ref(p.l_code_in_char), false},
      {"l_round_6h", common::ref(p.l_round_6h), false},
      {"out_dir", common::ref(p.out_dir)},
      {"miss", common::ref(p.miss), common::preset_miss},
  }};
  common::read_param_group(input, keys);

  for (const char* name : {"sim_file", "quantile_file", "grads_data_time_series", "year1", "year2", "month1", "month2",
                           "txt_data_time_series", "txt_data_quantiles", "out_dir"}) {
    common::require_defined(keys, name);
  }
  // Decided only after the group is read, so a run without rank histograms may omit their three
  // file names.
  if (p.include_rank_histograms) {
    for (const char* name : {"rank_histogram_file", "grads_data_rank_histogram", "txt_data_rank_histogram"}) {
      common::require_defined(keys, name);
    }
  }

  // Both end years count: 1990 to 2020 gives 31. A year2 before year1 gives 0 or less, which
  // passes the limit below and means a window without cells.
  p.nyears = std::int64_t{p.year2} - p.year1 + 1;
  if (p.nyears > common::max_years) {
    throw common::run_error("year1 = " + std::to_string(p.year1) + " to year2 = " + std::to_string(p.year2) + " spans " +
                    std::to_string(p.nyears) + " years; the limit is " + std::to_string(common::max_years) + " years");
  }
  return p;
}

}  // namespace sitechart
