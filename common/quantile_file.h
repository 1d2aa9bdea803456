// The quantile file: a record per calendar cell (month, day and hour) with
// the station fields and the cell's 99 quantiles. siteprep and the example
// data write it, sitebins and sitechart read it; the record is laid out here
// alone, for both sides.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/domain.h"
#include "common/station.h"
#include "common/values.h"

namespace common {

// Quantile record: the station fields, month, day, hour and the 99 quantiles.
struct quantile_values {
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::array<float, n_quantiles> q{};
};

// The items of one record, in their order, for read_free_record.
std::array<value_ref, 105> quantile_items(station_fields& station, bool code_in_char, quantile_values& values);

// The station fields of every record as the writer gives them: a code that
// reads as a bare text or an integer, and the position as written in the
// writer's own table, so that a file carries the position its user wrote.
struct quantile_file_station {
  std::string_view code;
  std::string_view lon;
  std::string_view lat;
};

// Appends one record, ending in a line end, for the cell of `values`: the
// station, month, day, hour, and each quantile as the shortest text that
// reads back as the same float.
void append_quantile_record(std::string& text, const quantile_file_station& station, const quantile_values& values);

}  // namespace common
