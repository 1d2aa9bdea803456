#include "sitechart/driver.h"

#include <memory>
#include <string>

#include "common/run_error.h"
#include "common/text_source.h"
#include "sitechart/chart_inputs.h"
#include "sitechart/parameters.h"
#include "sitechart/chart_tables.h"
#include "sitechart/command_files.h"
#include "sitechart/grads_outputs.h"
#include "sitechart/text_tables.h"

namespace sitechart {

int run(std::istream& parameter_input) {
  const parameters params = read_parameters(parameter_input);
  // About 1.7 MB of tables for the whole run: on the heap, never on the
  // stack, and not zeroed, since each loader fills its table first.
  auto tables = std::make_unique_for_overwrite<chart_tables>();
  set_unsupplied_to_miss(*tables, params.miss);

  {
    common::text_source series(params.sim_file.trimmed(), "sim_file");
    load_time_series(series, params, *tables);
  }
  {
    common::text_source quantiles(params.quantile_file.trimmed(), "quantile_file");
    if (load_quantiles(quantiles, params, *tables) == 0) {
      // The plots would show no quantiles; most often the station field does
      // not match l_code_in_char.
      common::report_warning("sitechart", "no record of quantile_file '" + std::string(params.quantile_file.trimmed()) +
                                      "' could be read (is l_code_in_char right?)");
    }
  }
  if (params.include_rank_histograms) {
    common::text_source histograms(params.rank_histogram_file.trimmed(), "rank_histogram_file");
    load_rank_histograms(histograms, params, *tables);
  } else {
    clear_rank_histograms(params, *tables);
  }

  write_command_files(params, *tables);

  write_grads_time_series(params.grads_data_time_series.trimmed(), *tables, params.nyears);
  if (params.include_rank_histograms) {
    write_grads_rank_histograms(params.grads_data_rank_histogram.trimmed(), *tables);
  }

  write_time_series_table(params.txt_data_time_series.trimmed(), params, *tables);
  write_quantile_table(params.txt_data_quantiles.trimmed(), params, *tables);
  if (params.include_rank_histograms) {
    write_rank_histogram_table(params.txt_data_rank_histogram.trimmed(), params, *tables);
  }
  return 0;
}

}  // namespace sitechart
