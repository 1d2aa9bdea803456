/*
 * Binds the names of sitepool's param group to the fields of a parameters object, and uses that
 * one table for reading, writing and help. Reading fills the object through the table, then checks
 * that the needed keys are there, then checks the range of nbins_p.
 */
#include "sitepool/parameters.h"

#include <array>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "sitepool/pooled_statistics.h"

namespace sitepool {

// The entries refer to the fields of `params`, which must therefore outlive the table. An empty
// third item means no preset; the fifth names the switch that makes the key needed.
std::array<common::param_key, 13> parameter_keys(parameters& params) {
  // outfile_grads last: it is checked after the keys that every run needs.
  return {{
      {"infile", common::ref(params.infile), {}, "joined rank histogram file"},
      {"text_output", common::ref(params.text_output), {}, "summary: station count, axis limits, shares of small p-values"},
      {"outfile_q", common::ref(params.outfile_q), {}, "mean rank histograms (f00 ... f99) per hour"},
      {"outfile_p_values", common::ref(params.outfile_p_values), {}, "p-value of every station's pooled line"},
      {"outfile_p_freq", common::ref(params.outfile_p_freq), {}, "p-value histograms per hour"},
      {"nbins_p", common::ref(params.nbins_p), {}, "number of p-value bins, 1 to 100"},
      {"grads_out", common::ref(params.grads_out), {}, "also write the GrADS data file and the axis limits"},
      {"hour1", common::ref(params.hour1), {}, "first hour of the hour set hour1, hour1 + hour_step, ... up to hour2"},
      {"hour2", common::ref(params.hour2), {}, "last hour of the hour set (0 to 24, 24 = the stations' pooled lines)"},
      {"hour_step", common::ref(params.hour_step), {}, "step of the hour set; may be negative, not 0"},
      {"l_code_in_char", common::ref(params.l_code_in_char), {}, "station codes are three characters (else integers)"},
      {"outfile_grads", common::ref(params.outfile_grads), {}, "GrADS data file", "grads_out"},
      {"miss", common::ref(params.miss), common::preset_miss, "missing-value code"},
  }};
}

std::string write_parameters(const parameters& params) {
  // Each entry is one line of the written group, with an optional remark. All thirteen keys of the
  // table have a place here.
  static const std::vector<common::param_line> layout{
      {{"infile"}},
      {{"text_output", "outfile_q"}},
      {{"outfile_p_values", "outfile_p_freq"}},
      {{"grads_out", "outfile_grads"}},
      {{"nbins_p"}},
      {{"hour1", "hour2", "hour_step"}, "the stations' hours and the pooled hour 24"},
      {{"l_code_in_char"}},
      {{"miss"}},
  };
  // The key table binds to fields that can be changed, so it is given a copy of the const
  // argument.
  parameters values = params;
  return common::write_param_group(parameter_keys(values), layout);
}

std::string nbins_p_problem(std::int32_t nbins_p) {
  // Both ends are allowed. With 0 bins, accumulate_record would cap the bin number at 0 and then
  // index the histogram at -1.
  if (nbins_p >= 1 && nbins_p <= max_p_bins) return "";
  return "nbins_p = " + std::to_string(nbins_p) + " lies outside 1 to " + std::to_string(max_p_bins);
}

parameters read_parameters(std::istream& input) {
  parameters params;
  std::array<common::param_key, 13> keys = parameter_keys(params);
  common::read_param_group(input, keys);
  // Keys without a preset hold nothing until the group sets them; a run on
  // such a value would read or write whatever happened to be there.
  common::require_needed_keys(keys);

  // Comes after the check for needed keys, so that an absent nbins_p is reported as missing and
  // not as the out-of-range 0 it starts with.
  const std::string problem = nbins_p_problem(params.nbins_p);
  if (!problem.empty()) throw common::run_error(problem);
  return params;
}

}  // namespace sitepool
