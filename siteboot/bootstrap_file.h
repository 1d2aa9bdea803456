// The bootstrap MSD file: one record per sample, read by sitebins.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/station.h"

namespace siteboot {

// One record, ending in a line end: station, longitude, latitude, sample
// number, the MSD of each hour of the set in its order and the pooled MSD.
// Every float is the shortest text that reads back as the same float; a
// station code that a bare text would not bring back whole is quoted.
void append_bootstrap_record(std::string& line, const common::station_fields& station, bool code_in_char,
                             std::int64_t sample, std::span<const float> msds);

}  // namespace siteboot
