/*
 * Reads the joined file in one pass, splitting its records into stations and feeding the pooled
 * statistics on the way. The list is cleared and the first line passed over before the records are
 * read. The station lists grow together, one entry per station found.
 */
#include "sitepool/joined_file.h"

#include <cmath>
#include <string>

#include "common/free_record.h"
#include "common/input_records.h"
#include "common/run_error.h"

namespace sitepool {

namespace {

// Equal as read; two NaNs count as the same position.
bool same_value(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Whether the record carries the station fields of the current station's
// first record.
bool same_station(const common::station_fields& station, const station_list& stations, const common::fixed_text<3>& first_code,
                  bool l_code_in_char) {
  // Needs a station in the list already, or the index would be -1; the caller tests n_stations ==
  // 0 first. Text codes are compared with first_code because stn_code then holds only a sequence
  // number.
  const std::int32_t s = stations.n_stations - 1;
  const bool same_code =
      l_code_in_char ? station.code.padded() == first_code.padded() : station.number == stations.stn_code[s];
  return same_code && same_value(station.lon, stations.stn_lon[s]) && same_value(station.lat, stations.stn_lat[s]);
}

}  // namespace

void clear_stations(station_list& stations, float miss) {
  stations.n_lines = 0;
  stations.n_stations = 0;
  stations.stn_code.clear();
  stations.stn_lon.clear();
  stations.stn_lat.clear();
  for (auto& hour : stations.p_value) hour.clear();
  stations.miss = miss;
}

void pass_over_first_line(common::text_source& source, std::string_view infile) {
  std::string_view line;
  if (!source.next_line(line)) throw common::run_error("infile '" + std::string(infile) + "' is empty");
}

void read_joined_file(common::text_source& source, const parameters& params, const common::hour_set& hours, station_list& stations,
                      pooled_statistics& stats) {
  std::array<bool, common::hour_cells> hour_selected{};
  for (const std::int32_t h : hours) hour_selected[h] = true;

  common::station_fields station;
  common::rank_histogram_values record;
  // The items refer to `station` and `record`, so the callback below finds the values of the
  // current record in these two variables.
  const std::array<common::value_ref, 107> items = common::rank_histogram_items(station, params.l_code_in_char, record);

  // The station code of the current station's first record, as read.
  common::fixed_text<3> first_code;
  std::int32_t lines_in_station = 0;

  common::for_each_record(source, items, [&] {
    // The range test comes first because the hour is also the index into hour_selected. The return
    // skips this record only.
    if (record.hour < 0 || record.hour >= common::hour_cells || !hour_selected[record.hour]) return;

    stations.n_lines += 1;

    // Counting alone would, after a station that lacks a line, file every later
    // station's first line under the station before it.
    if (stations.n_stations == 0 || lines_in_station == hours.count ||
        !same_station(station, stations, first_code, params.l_code_in_char)) {
      // Tested before the station is added, so station 10000 is accepted and the next one throws.
      if (stations.n_stations == max_stations) {
        throw common::run_error("infile '" + std::string(params.infile.trimmed()) + "' holds more than " +
                        std::to_string(max_stations) + " stations, the limit");
      }
      stations.n_stations += 1;
      stations.stn_code.push_back(params.l_code_in_char ? stations.n_stations : station.number);
      stations.stn_lon.push_back(station.lon);
      stations.stn_lat.push_back(station.lat);
      // Each hour's list gets an entry, even for hours outside the set, so that index n_stations -
      // 1 is valid for whichever hour contributes below.
      for (auto& hour : stations.p_value) hour.push_back(stations.miss);
      first_code = station.code;
      lines_in_station = 0;
    }
    // Counts records that do not contribute as well, since they still fill a place in the
    // station's run. With hours 0, 12, 24 and a station A without its line for 24, the records A0,
    // A12, B0 start station B at B0, although A has only two lines.
    lines_in_station += 1;

    const bool contributes = record.total_number > 0.0f && std::fabs(record.freq[0]) < std::fabs(params.miss);
    if (!contributes) return;
    stations.p_value[record.hour][stations.n_stations - 1] = record.p_value;
    accumulate_record(stats, record.hour, record.p_value, record.freq, params.nbins_p, params.miss);
  });
}

}  // namespace sitepool
