// The record shapes of the input files that more than one program reads:
// each function gives the typed items of one record, in their order, for
// read_free_record. A station field reads a text of three characters or an
// integer, by `code_in_char`. The series and quantile files have modules of
// their own, reader and writer together.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/free_record.h"
#include "common/quantile_file.h"
#include "common/series_file.h"
#include "common/station.h"
#include "common/values.h"

namespace common {

// Data line of the rank histogram file: the station fields, the hour, the
// number of values, the MSD, the p-value and the relative frequencies of the
// 100 rank bins. The header line is no valid record.
struct rank_histogram_values {
  std::int32_t hour = 0;
  float total_number = 0.0f;
  float msd = 0.0f;
  float p_value = 0.0f;
  std::array<float, 100> freq{};
};
std::array<value_ref, 107> rank_histogram_items(station_fields& station, bool code_in_char,
                                                rank_histogram_values& values);

}  // namespace common
