/*
 * Ties the names of the param group to the fields of a parameters object through one key table,
 * and reads, checks and writes the group by way of it. The table is built anew for the object at
 * hand: read_parameters fills the fields through it, while write_parameters and hour_set_text turn
 * their values back into text. As a table refers to its object, it is of use only while that
 * object lives.
 */
#include "sitebins/parameters.h"

#include <vector>

namespace sitebins {

// The number of keys is part of the type, so a new key means raising 16 here, in the header and in
// read_parameters.
std::array<common::param_key, 16> parameter_keys(parameters& p) {
  return {{
      {"infile", common::ref(p.infile), {}, "time series file: year month day hour value"},
      {"outfile", common::ref(p.outfile), {}, "rank histogram file to write"},
      {"quantile_file", common::ref(p.quantile_file), {}, "quantile file: station lon lat month day hour q1 ... q99"},
      {"msd_bootstrap_file", common::ref(p.msd_bootstrap_file), {},
       "bootstrap MSD file: station lon lat n, an MSD per hour, pooled MSD"},
      {"hour1", common::ref(p.hour1), {}, "first hour of the hour set hour1, hour1 + hour_step, ... up to hour2"},
      {"hour2", common::ref(p.hour2), {}, "last hour of the hour set (hours 0 to 23)"},
      {"hour_step", common::ref(p.hour_step), {}, "step of the hour set; may be negative, not 0"},
      {"year1", common::ref(p.year1), {}, "year of the first month of the date window"},
      {"year2", common::ref(p.year2), {}, "year of the last month of the date window"},
      {"month1", common::ref(p.month1), {}, "first month of the date window"},
      {"month2", common::ref(p.month2), {}, "last month of the date window"},
      {"grads_out", common::ref(p.grads_out), {}, "also write the GrADS data file"},
      {"outfile_grads", common::ref(p.outfile_grads), {}, "GrADS data file", "grads_out"},
      {"l_code_in_char", common::ref(p.l_code_in_char), {}, "station codes are three characters (else integers)"},
      {"l_round_hour", common::ref(p.l_round_hour), {}, "move each value to the nearest hour of the grid first"},
      {"miss", common::ref(p.miss), common::preset_miss, "missing-value code"},
  }};
}

std::string hour_set_text(const parameters& p, bool first_and_step_only) {
  static const std::vector<std::string_view> hour_set{"hour1", "hour2", "hour_step"};
  static const std::vector<std::string_view> first_and_step{"hour1", "hour_step"};
  // parameter_keys binds to fields that can be changed and p is const, so the table is made over a
  // copy.
  parameters values = p;
  return common::assignments_text(parameter_keys(values), first_and_step_only ? first_and_step : hour_set);
}

std::string write_parameters(const parameters& p) {
  // Names all 16 keys of the table; a key added to parameter_keys needs a place here as well.
  static const std::vector<common::param_line> layout{
      {{"infile"}},
      {{"quantile_file"}},
      {{"msd_bootstrap_file"}},
      {{"outfile"}},
      {{"grads_out", "outfile_grads"}},
      {{"l_code_in_char"}},
      {{"hour1", "hour2", "hour_step"}},
      {{"year1", "month1", "year2", "month2"}},
      {{"l_round_hour"}},
      {{"miss"}},
  };
  parameters values = p;
  return common::write_param_group(parameter_keys(values), layout);
}

parameters read_parameters(std::istream& input) {
  parameters p;
  // Kept in a variable because reading and checking must work on the same table. Its references
  // point into the local p, so the table must not outlive this function.
  std::array<common::param_key, 16> keys = parameter_keys(p);
  common::read_param_group(input, keys);
  common::require_needed_keys(keys);
  return p;
}

}  // namespace sitebins
