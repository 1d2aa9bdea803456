// The template of the stations' sitebins param group: sitebins' own group
// without the keys that sitenet sets for each station.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/domain.h"
#include "common/hour_set.h"
#include "sitebins/parameters.h"

namespace sitenet {

// Reads the template's param group with sitebins' key table, grads_out preset
// to true. Refuses a key that sitebins does not know, a key that sitenet sets
// per station (the files and the code kind), a missing key that sitebins
// needs, and an hour set that sitebins or the pool step cannot use. Throws
// run_error naming the file and key.
sitebins::parameters read_station_template(const std::filesystem::path& path);

// The station's hour set, hours of the day in the template's order.
common::hour_set station_hours(const sitebins::parameters& t);

// sitepool's hour set over the joined station files: the station hours and
// the pooled hour 24, so that every line of a station file is one of its
// records. Written as sitepool's hour1, hour2 and hour_step.
struct pool_hours {
  std::int32_t hour1 = 0, hour2 = 0, hour_step = 0;
};
pool_hours pool_hour_set(const sitebins::parameters& t);

// Stores a file name into a text of a program's param group; throws
// run_error naming `what` when it is longer than the text can hold, rather
// than cutting it to the name of another file.
void set_file_name(common::param_text& field, std::string_view name, std::string_view what);

}  // namespace sitenet
