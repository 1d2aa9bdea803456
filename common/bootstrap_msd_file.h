// The bootstrap MSD file: a record per sample of the null, written by
// siteboot and read by sitebins (a count per hour) and by the network's
// statistics (common/bootstrap_msd_table.h). The record is laid out here
// alone, for both sides: station, longitude, latitude, sample number, the
// MSD of each hour of the set in the set's order and the pooled MSD.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/station.h"
#include "common/values.h"

namespace common {

// The most MSDs a record holds: a set of every hour 0..24, and the pooled one.
inline constexpr std::size_t max_record_msds = 26;

// The items of one record, in their order, for read_free_record; room is
// left for one more, so that a reader can ask whether a line holds more.
struct bootstrap_msd_items {
  std::array<value_ref, 4 + max_record_msds + 1> items{};
  std::size_t size = 0;

  void add(const value_ref& item) { items[size++] = item; }
  std::span<const value_ref> span() const { return {items.data(), size}; }
};

// The items of a record whose MSDs go to `msds`, in their order (each hour
// of the set, then the pooled one; at most max_record_msds of them).
bootstrap_msd_items bootstrap_record_items(station_fields& station, bool code_in_char, std::int32_t& sample,
                                           std::span<float> msds);

// Appends one record, ending in a line end, with the MSDs of `msds` in the
// order above. Every float is the shortest text that reads back as the same
// float; a station code that a bare text would not bring back whole is quoted.
void append_bootstrap_record(std::string& line, const station_fields& station, bool code_in_char,
                             std::int64_t sample, std::span<const float> msds);

}  // namespace common
