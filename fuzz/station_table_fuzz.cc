// sitenet's station table reader on a fuzzed table text, in memory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "common/run_error.h"
#include "common/station.h"
#include "sitenet/station_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<sitenet::station_entry> stations;
  try {
    stations = sitenet::read_station_table_text(text, "/net/stations.tsv");
  } catch (const common::run_error&) {
    return 0;  // a table that cannot be read: an expected outcome
  }
  // What the reader returns, the run relies on: a station per line with a
  // code of its kind and its input files from the table's folder.
  if (stations.empty()) __builtin_trap();
  for (const sitenet::station_entry& s : stations) {
    if (common::station_code_kind(s.code) != s.code_in_char) __builtin_trap();
    if (!s.series.is_absolute() || !s.quantiles.is_absolute()) __builtin_trap();
    if (!s.bootstrap.empty() && !s.bootstrap.is_absolute()) __builtin_trap();
  }
  return 0;
}
