/*
 * Writes one station's values as text tables, each a header line followed by data lines built up
 * field by field. Header columns and data fields are appended by separate statements, so a column
 * added to one must be added to the other at the same place. The time series and quantile tables
 * both run through years, then days, then slots; this shared order is what pairs their lines.
 */
#include "sitechart/text_tables.h"

#include <cmath>
#include <limits>
#include <string>

#include "common/fields.h"
#include "common/text_sink.h"
#include "sitechart/grads_outputs.h"

namespace sitechart {

namespace {

// Indexed by slot - 1. It has no entry for the pooled slot 5, so the rank histogram table
// calculates its hours instead.
constexpr std::array<std::int32_t, hour_slots> slot_hours{0, 6, 12, 18};

// "station@hdr:... longitude@hdr:real latitude@hdr:real" after the blank that
// begins every header line.
std::string header_start(const parameters& params) {
  std::string header;
  // l_code_in_char sets the type of the station column here and the form of the station code in
  // station_and_position; both must get the same flag.
  common::append_station_column(header, params.l_code_in_char);
  common::append_column(header, "longitude", common::column_role::hdr, common::column_type::real);
  common::append_column(header, "latitude", common::column_role::hdr, common::column_type::real);
  return " " + header;
}

// The station and position fields that begin every data line; the same on
// every line, so they are formatted once per table.
std::string station_and_position(const parameters& params, const common::station_fields& station) {
  std::string fields;
  common::append_station(fields, station, params.l_code_in_char);
  common::append_real16(fields, station.lon);
  common::append_real16(fields, station.lat);
  return fields;
}

}  // namespace

void write_time_series_table(std::string_view path, const parameters& params, const common::station_fields& station,
                             const time_series& series) {
  common::text_sink out(path);
  std::string line = header_start(params);
  common::append_column(line, "year", common::column_role::hdr, common::column_type::integer);
  common::append_column(line, "day_of_year", common::column_role::hdr, common::column_type::integer);
  common::append_column(line, "hour", common::column_role::hdr, common::column_type::integer);
  common::append_column(line, "value", common::column_role::body, common::column_type::real);
  out.write_line(line);

  const std::string line_start = station_and_position(params, station);
  // The sign of miss is dropped, so -9999 and 9999 set the same bound: 12.5 is written as it is,
  // while -9999 and 10000 both become NaN. A NaN value fails the comparison too and takes the same
  // branch.
  const float miss_magnitude = std::fabs(params.miss);
  // A window without years skips the loop and leaves a table with only its header.
  for (std::int32_t k = 1; k <= series.years(); ++k) {
    for (std::int32_t d = 1; d <= days_per_year; ++d) {
      for (std::int32_t s = 1; s <= hour_slots; ++s) {
        line.assign(line_start);
        line.push_back(' ');
        // k counts from 1, so k = 1 is year1 itself: 2001 + 1 - 1 = 2001.
        common::append_integer(line, params.year1 + k - 1, 4);
        line.push_back(' ');
        common::append_integer(line, d, 3);
        line.push_back(' ');
        common::append_integer(line, slot_hours[static_cast<std::size_t>(s - 1)], 2);
        const float v = series.at(k, d, s);
        // Not present: too large in magnitude, or not a number at all.
        common::append_real16(line, std::fabs(v) < miss_magnitude ? v : std::numeric_limits<float>::quiet_NaN());
        out.write_line(line);
      }
    }
  }
  out.close();
}

void write_quantile_table(std::string_view path, const parameters& params, const common::station_fields& station,
                          const quantile_table& quantiles) {
  common::text_sink out(path);
  std::string line = header_start(params);
  common::append_column(line, "day_of_year", common::column_role::hdr, common::column_type::integer);
  common::append_column(line, "hour", common::column_role::hdr, common::column_type::integer);
  // These names are fixed text and must keep the order and number of plotted_quantiles, from which
  // the values below are taken.
  for (const char* name : {"q01", "q10", "q25", "q50", "q75", "q90", "q99"}) {
    common::append_column(line, name, common::column_role::body, common::column_type::real);
  }
  out.write_line(line);

  // The year is no column: every year of the window repeats the same block
  // of lines, so it is formatted once.
  const std::string line_start = station_and_position(params, station);
  // Day, hour, the seven quantiles and the line feed after the station fields.
  constexpr std::size_t line_rest = 7 + 16 * plotted_quantiles.size() + 1;
  std::string block;
  // One line needs 7 + 16 * 7 + 1 = 120 characters after the station fields, and a year has 365 *
  // 4 = 1460 lines. Reserving them all at once spares the block repeated growth; the size is no
  // limit on what is appended.
  block.reserve(std::size_t{days_per_year} * hour_slots * (line_start.size() + line_rest));
  for (std::int32_t d = 1; d <= days_per_year; ++d) {
    for (std::int32_t s = 1; s <= hour_slots; ++s) {
      block.append(line_start);
      block.push_back(' ');
      common::append_integer(block, d, 3);
      block.push_back(' ');
      common::append_integer(block, slot_hours[static_cast<std::size_t>(s - 1)], 2);
      for (const float q : quantiles.plotted(d, s)) common::append_real16(block, q);
      // The block carries its own line feeds because it is written as a whole and not line by
      // line.
      block.push_back('\n');
    }
  }
  // Ten years give 14600 data lines. With nyears at 0 or below, the loop does not run and only the
  // header is written.
  for (std::int64_t k = 1; k <= params.nyears; ++k) out.write_text(block);
  out.close();
}

void write_rank_histogram_table(std::string_view path, const parameters& params, const common::station_fields& station,
                                const rank_histograms& histograms) {
  common::text_sink out(path);
  std::string line = header_start(params);
  common::append_column(line, "hour", common::column_role::hdr, common::column_type::integer);
  common::append_column(line, "msd", common::column_role::body, common::column_type::real);
  common::append_column(line, "p_value", common::column_role::body, common::column_type::real);
  common::append_bin_columns(line);
  out.write_line(line);

  for (std::int32_t s = 1; s <= histogram_slots; ++s) {
    line.assign(1, ' ');
    line.append(station_and_position(params, station));
    line.push_back(' ');
    // Slots 1 to 5 give 0, 6, 12, 18 and 24, so the pooled line needs no case of its own.
    common::append_integer(line, (s - 1) * 6, 2);
    // msd and pval are indexed from 0, while bins takes the slot number counted from 1.
    common::append_real16(line, histograms.msd[static_cast<std::size_t>(s - 1)]);
    common::append_real16(line, histograms.pval[static_cast<std::size_t>(s - 1)]);
    for (const float frequency : histograms.bins(s)) common::append_real16(line, frequency);
    out.write_line(line);
  }
  out.close();
}

}  // namespace sitechart
