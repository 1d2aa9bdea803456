// siteprep series' reading of a user's CSV table and META.tsv, in memory: the
// first byte of the input picks the table's layout (delimiter, decimal mark,
// a station column or none, ISO times or separate date columns, the hour of a
// date alone); the rest is META.tsv, a section separator and the CSV table, or
// the CSV table alone with a small fixed META.tsv. The series files' text is
// made from what was read, after the result has moved, one line per value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/run_error.h"
#include "fuzz/fuzz_support.h"
#include "siteprep/csv_series.h"
#include "siteprep/station_meta.h"
#include "siteprep/station_series.h"

namespace {

siteprep::csv_layout layout_of(std::uint8_t options) {
  siteprep::csv_layout layout;
  constexpr char delimiters[] = {',', ';', '\t', '|'};
  layout.delimiter = delimiters[options & 3];
  if ((options & 4) != 0 && layout.delimiter != ',') layout.decimal = ',';
  layout.value_column = "v";
  if ((options & 8) != 0) layout.station_column = "station";
  if ((options & 16) != 0) {
    layout.year_column = "y";
    layout.month_column = "m";
    layout.day_column = "d";
    if ((options & 32) != 0) layout.hour_column = "h";
  }
  layout.date_hour = (options >> 6) * 7;  // 0, 7, 14 or 21
  layout.missing.push_back("-999");
  return layout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  const siteprep::csv_layout layout = layout_of(data[0]);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = rest.find(fuzz::section_separator);
  // A table without a station column holds one station.
  std::string_view meta = layout.station_column ? "name\tcode\tlon\tlat\nA\t1\t0\t0\nLinden, Berg\tLIN\t14.1\t52.2\n"
                                                : "name\tcode\tlon\tlat\nA\t1\t0\t0\n";
  std::string_view csv = rest;
  if (cut != std::string_view::npos) {
    meta = rest.substr(0, cut);
    csv = rest.substr(cut + 1);
  }
  try {
    const siteprep::station_meta_table stations = siteprep::read_station_meta_text(meta, "meta.tsv");
    siteprep::csv_series read =
        siteprep::read_csv_text(std::string(csv), "obs.csv", layout, stations.stations, "meta.tsv", false);
    const siteprep::csv_series moved = std::move(read);
    for (const siteprep::station_series& series : moved.stations) {
      // One line per value read.
      const std::string text = siteprep::series_file_text(series);
      if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) != series.values.size()) {
        __builtin_trap();
      }
    }
  } catch (const common::run_error&) {
  }
  return 0;
}
