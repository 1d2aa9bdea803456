// The template of the stations' sitebins param group: everything but the
// keys that sitenet sets for each station.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/domain.h"
#include "common/hour_set.h"

namespace sitenet {

struct station_template {
  std::int32_t hour1 = 0, hour2 = 0, hour_step = 0;
  std::int32_t year1 = 0, month1 = 0, year2 = 0, month2 = 0;
  bool grads_out = true;  // the template may turn the GrADS data file off
  bool l_round_hour = false;
  float miss = common::preset_miss;
};

// Reads the template's param group with the keys of sitebins. Refuses a key
// that sitebins does not know, a key that sitenet sets per station (infile,
// quantile_file, msd_bootstrap_file, outfile, outfile_grads, l_code_in_char),
// a missing key that sitebins needs, and an hour set that sitebins or the
// pool step cannot use. Throws run_error naming the file and key.
station_template read_station_template(const std::filesystem::path& path);

// The station's hour set, hours of the day in the template's order.
common::hour_set station_hours(const station_template& t);

// sitepool's hour set over the joined station files: the station hours and
// the pooled hour 24, so that every line of a station file is one of its
// records. Written as sitepool's hour1, hour2 and hour_step.
struct pool_hours {
  std::int32_t hour1 = 0, hour2 = 0, hour_step = 0;
};
pool_hours pool_hour_set(const station_template& t);

// The files of one station's sitebins run, as they are written into its
// param group (paths of at most 160 characters, sitebins' limit).
struct station_files {
  std::string infile, quantile_file, msd_bootstrap_file, outfile, outfile_grads;
  bool code_in_char = false;
};

// The station's whole param group: the template's keys and its files, one
// key order for every station.
std::string station_param_text(const station_template& t, const station_files& files);

// A float written so that the param group reads back the same 32 bits.
std::string exact_float_text(float value);

}  // namespace sitenet
