// Small input files of one station for runs whose outputs GrADS reads back:
// quantiles that rise by 0.1 from one to the next, and values that fall
// between them in a pattern that differs from station to station, so that
// neighbouring numbers in every output differ.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/test_support.h"

namespace tests {

struct test_station {
  std::string_view code;  // digits or three letters
  float lon, lat;
  int pattern;  // how the station's values spread over the rank bins
};

// Quantile file: every day of a year without 29 February at 00, 06, 12, 18 UTC.
void write_quantiles(const scratch_dir& dir, std::string_view name, const test_station& station);

// Time series of the years first_year..last_year at the hours 00, 06, 12, 18,
// without the hour `left_out` (-1: none); every 97th value is missing.
void write_series(const scratch_dir& dir, std::string_view name, const test_station& station, int first_year,
                  int last_year, int left_out = -1);

// Bootstrap MSD file of `records` samples for an hour set of `hours` members.
void write_bootstrap(const scratch_dir& dir, std::string_view name, const test_station& station, int hours,
                     int records = 8);

}  // namespace tests
