/*
 * Turns one param group file into the sitebins parameters shared by the stations of a network, and
 * derives from them what the pooling step needs. The group is parsed into a key table bound to the
 * fields of the parameter object, then screened for keys that must stay out and for keys that are
 * lacking. The hour set is tested last, because it can only be built once its three keys are known
 * to be there. A path that differs per station is put in later through a length-checked store.
 */
#include "sitenet/station_template.h"

#include <array>
#include <sstream>
#include <span>

#include "common/param_group.h"
#include "common/run_error.h"
#include "common/text_fields.h"
#include "common/values.h"

namespace sitenet {
namespace {

// The values that sitenet sets for each station from the station table.
bool is_set_per_station(const common::param_key& key, const sitebins::parameters& t) {
  // Keys are recognised by the address of the field they fill, not by their name. So `t` must be
  // the very object that the key table was bound to; with a copy of it no key would match.
  const std::array<const void*, 6> per_station{t.infile.chars.data(),        t.quantile_file.chars.data(),
                                               t.msd_bootstrap_file.chars.data(), t.outfile.chars.data(),
                                               t.outfile_grads.chars.data(), &t.l_code_in_char};
  for (const void* target : per_station) {
    if (key.storage.target == target) return true;
  }
  return false;
}

// Goes through the keys twice, so that a key that must be removed is reported before one that is
// missing. A key with a needed_when condition is not demanded here.
void check_template_keys(std::span<const common::param_key> keys, const sitebins::parameters& t) {
  for (const common::param_key& key : keys) {
    if (is_set_per_station(key, t) && key.assigned) {
      throw common::run_error("sets " + std::string(key.name) +
                              ", which sitenet sets for each station from the station table; remove it");
    }
  }
  for (const common::param_key& key : keys) {
    if (!is_set_per_station(key, t) && key.needed_when.empty()) common::require_defined(keys, key.name);
  }
}

}  // namespace

common::hour_set station_hours(const sitebins::parameters& t) {
  return common::build_hour_set(t.hour1, t.hour2, t.hour_step, 23);
}

pool_hours pool_hour_set(const sitebins::parameters& t) {
  const common::hour_set hours = station_hours(t);
  // The set must hold at least one hour, since the first and last members are read unchecked;
  // read_station_template refuses an empty set before it calls this.
  const std::int32_t first = hours.members[0];
  const std::int32_t last = hours.members[static_cast<std::size_t>(hours.count - 1)];
  // One hour: any step from it reaches 24.
  if (hours.count == 1) return {first, 24, 24 - first};
  // Counting up, 24 must be the next hour of the grid; counting down, the one before the first.
  if (t.hour_step > 0 && last + t.hour_step == 24) return {first, 24, t.hour_step};
  // Hours 18, 12, 6, 0 with step -6 give 18 + 6 = 24, so the pooled set is 24 down to 0 by -6.
  // Hours 0, 6, 12, 18 were caught above by 18 + 6 = 24.
  if (t.hour_step < 0 && first - t.hour_step == 24) return {24, last, t.hour_step};
  sitebins::parameters example;
  example.hour1 = 0;
  example.hour_step = 6;
  throw common::run_error("the hour set " + sitebins::hour_set_text(t) +
                          " does not reach the pooled hour 24 on its grid, so sitepool cannot read the stations' "
                          "pooled lines with their hours; choose hours whose grid meets 24 (for instance " +
                          sitebins::hour_set_text(example, true) + ")");
}

sitebins::parameters read_station_template(const std::filesystem::path& path) {
  // Read whole first: a FIFO or a device is refused, not waited on.
  std::istringstream in(common::read_needed_file(path));
  sitebins::parameters t;
  std::array keys = sitebins::parameter_keys(t);
  // The template may turn the GrADS data file off; it is made unless it does.
  for (common::param_key& key : keys) {
    if (key.storage.target == &t.grads_out) key.preset = true;
  }
  const std::string where = "the template " + path.string();
  try {
    common::read_param_group(in, keys);
    check_template_keys(keys, t);
    if (station_hours(t).count == 0) {
      throw common::run_error("the hour set " + sitebins::hour_set_text(t) + " is empty");
    }
    // Called only for its error: a grid that misses 24 is then reported here, with the template's
    // path in front.
    pool_hour_set(t);
  } catch (const common::run_error& problem) {
    throw common::run_error(where + ": " + problem.what());
  }
  return t;
}

void set_file_name(common::param_text& field, std::string_view name, std::string_view what) {
  // A name of exactly text_length characters still fits.
  if (name.size() > common::text_length) {
    throw common::run_error("the path of the " + std::string(what) + " '" + common::shown_text(name) +
                            "' is longer than " +
                            std::to_string(common::text_length) +
                            " characters, the limit of a file name in a param group");
  }
  common::assign_text(field, name);
}

}  // namespace sitenet
