/*
 * Binds the keys of the param group to the fields of a parameters object and uses that one table
 * for reading, for writing and for the help text. The table refers to the fields and does not own
 * them, so the object must outlive it. Reading fills the fields through the table, checks that the
 * needed keys were set, and only then derives the length of the date window.
 */
#include "sitechart/parameters.h"

#include <array>
#include <string>
#include <vector>

#include "common/run_error.h"

namespace sitechart {

// Each entry gives name, field, preset ({} for none), help text and, for some, the logical key
// that it depends on: with include_rank_histograms false, the last three may stay unset. The count
// 17 also stands in the header and in read_parameters.
std::array<common::param_key, 17> parameter_keys(parameters& p) {
  // The keys of the rank histograms last: they are checked after the keys
  // that every run needs.
  return {{
      {"sim_file", common::ref(p.sim_file), {}, "time series file: year month day hour value"},
      {"quantile_file", common::ref(p.quantile_file), {}, "quantile file: station lon lat month day hour q1 ... q99"},
      {"grads_data_time_series", common::ref(p.grads_data_time_series), {},
       "GrADS data file of the time series and quantiles"},
      {"year1", common::ref(p.year1), {}, "year of the first month of the date window"},
      {"year2", common::ref(p.year2), {}, "year of the last month (at most 200 years in all)"},
      {"month1", common::ref(p.month1), {}, "first month of the date window"},
      {"month2", common::ref(p.month2), {}, "last month of the date window"},
      {"txt_data_time_series", common::ref(p.txt_data_time_series), {}, "text table of the time series"},
      {"txt_data_quantiles", common::ref(p.txt_data_quantiles), {}, "text table of the seven plotted quantiles"},
      {"include_rank_histograms", common::ref(p.include_rank_histograms), true,
       "read the rank histograms and write what depends on them"},
      {"l_code_in_char", common::ref(p.l_code_in_char), false, "station codes are three characters"},
      {"l_round_6h", common::ref(p.l_round_6h), false, "move each value to the nearest six-hourly slot"},
      {"out_dir", common::ref(p.out_dir), {}, "prefix of the command files (end it with a slash to name a directory)"},
      {"miss", common::ref(p.miss), common::preset_miss, "missing-value code"},
      {"rank_histogram_file", common::ref(p.rank_histogram_file), {}, "rank histogram file written by sitebins",
       "include_rank_histograms"},
      {"grads_data_rank_histogram", common::ref(p.grads_data_rank_histogram), {},
       "GrADS data file of the rank histograms", "include_rank_histograms"},
      {"txt_data_rank_histogram", common::ref(p.txt_data_rank_histogram), {}, "text table of the rank histograms",
       "include_rank_histograms"},
  }};
}

std::string write_parameters(const parameters& p) {
  static const std::vector<common::param_line> layout{
      {{"sim_file"}},
      {{"quantile_file"}},
      {{"rank_histogram_file", "include_rank_histograms"}},
      {{"year1", "month1", "year2", "month2"}},
      {{"out_dir", "l_code_in_char", "l_round_6h"}},
      {{"grads_data_time_series", "grads_data_rank_histogram"}},
      {{"txt_data_time_series", "txt_data_quantiles"}},
      {{"txt_data_rank_histogram"}},
  };
  // The table needs fields that it may change, so it is bound to a copy and `p` stays const.
  parameters values = p;
  return common::write_param_group(parameter_keys(values), layout);
}

parameters read_parameters(std::istream& input) {
  parameters p;
  std::array<common::param_key, 17> keys = parameter_keys(p);
  common::read_param_group(input, keys);
  // Must come before nyears is derived: an unset year1 would stay 0, and year2 = 2010 would then
  // give 2011 years.
  common::require_needed_keys(keys);

  // Widening year2 first makes the whole calculation 64-bit. 2001 to 2010 gives 10, and 2001 to
  // 2000 gives 0.
  p.nyears = std::int64_t{p.year2} - p.year1 + 1;
  if (p.nyears > common::max_years) {
    throw common::run_error("year1 = " + std::to_string(p.year1) + " to year2 = " + std::to_string(p.year2) + " spans " +
                    std::to_string(p.nyears) + " years; the limit is " + std::to_string(common::max_years) + " years");
  }
  return p;
}

}  // namespace sitechart
