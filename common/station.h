// The station fields that records carry: a three-character code or an
// integer number, chosen by l_code_in_char, and the position.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/values.h"

namespace common {

struct station_fields {
  fixed_text<3> code;       // used when l_code_in_char is true
  std::int32_t number = 0;  // used otherwise
  float lon = 0.0f;
  float lat = 0.0f;
};

// Station fields that no record has supplied: the position is `miss`, an
// integer code is miss's whole-number value and a text code three blanks.
station_fields missing_station(float miss);

// The record item that reads the station field of the chosen kind.
value_ref station_item(station_fields& station, bool code_in_char);

// The station field of a data line: the code's three characters as stored,
// or the number right-justified in 6 characters.
void append_station(std::string& line, const station_fields& station, bool code_in_char);

// The first header column: "station@hdr:string" or "station@hdr:integer".
void append_station_column(std::string& line, bool code_in_char);

// The kind of a station code as a table names it: false for digits (an
// integer code, at most 9 of them so that it stays a 32-bit integer), true for
// three other characters (a character code), nullopt for anything else. The
// code names the station's folder and goes into free-format records, so
// blanks, slashes, commas, quotes and control characters are refused.
std::optional<bool> station_code_kind(std::string_view code);

}  // namespace common
