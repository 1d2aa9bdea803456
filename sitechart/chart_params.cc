#include "chart_params.h"

#include <array>
#include <string>

#include "param_group.h"
#include "run_error.h"

chart_params read_chart_params(std::istream& input) {
  chart_params p;
  std::array<param_key, 17> keys{{
      {"sim_file", ref(p.sim_file)},
      {"quantile_file", ref(p.quantile_file)},
      {"rank_histogram_file", ref(p.rank_histogram_file)},
      {"grads_data_time_series", ref(p.grads_data_time_series)},
      {"grads_data_rank_histogram", ref(p.grads_data_rank_histogram)},
      {"year1", ref(p.year1)},
      {"year2", ref(p.year2)},
      {"month1", ref(p.month1)},
      {"month2", ref(p.month2)},
      {"txt_data_time_series", ref(p.txt_data_time_series)},
      {"txt_data_rank_histogram", ref(p.txt_data_rank_histogram)},
      {"txt_data_quantiles", ref(p.txt_data_quantiles)},
      {"include_rank_histograms", ref(p.include_rank_histograms), true},
      {"l_code_in_char", ref(p.l_code_in_char), false},
      {"l_round_6h", ref(p.l_round_6h), false},
      {"out_dir", ref(p.out_dir)},
      {"miss", ref(p.miss), -9990000.0f},
  }};
  read_param_group(input, keys);

  for (const char* name : {"sim_file", "quantile_file", "grads_data_time_series", "year1", "year2", "month1", "month2",
                           "txt_data_time_series", "txt_data_quantiles", "out_dir"}) {
    require_defined(keys, name);
  }
  if (p.include_rank_histograms) {
    for (const char* name : {"rank_histogram_file", "grads_data_rank_histogram", "txt_data_rank_histogram"}) {
      require_defined(keys, name);
    }
  }

  p.nyears = std::int64_t{p.year2} - p.year1 + 1;
  if (p.nyears > max_years) {
    throw run_error("year1 = " + std::to_string(p.year1) + " to year2 = " + std::to_string(p.year2) + " spans " +
                    std::to_string(p.nyears) + " years; the limit is " + std::to_string(max_years) + " years");
  }
  return p;
}
