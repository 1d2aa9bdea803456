/*
 * Writes one station's results in two forms, text lines and GrADS blocks, each with one entry per
 * hour of the set followed by the pooled hour 24. The text header and the line builder have to
 * append their columns in the same order, and the writer puts a blank before every line. For
 * GrADS, grads_file_layout fixes the order of blocks and variables, and write_grads_file follows
 * it. Results are indexed by hour, blocks by position in the set.
 */
#include "sitebins/rank_histogram_file.h"

#include <algorithm>
#include <array>

#include "common/fields.h"
#include "common/grads_file.h"
#include "common/text_sink.h"

namespace sitebins {

namespace {

// Counts of a million and more would run into the hour field before them;
// such a count keeps one blank before it so the line still reads as 107 values.
void append_count(std::string& line, std::int32_t count) {
  int width = 7;
  // Each further digit widens the field by one: 999999 keeps width 7, 1234567 gets 8. The limit is
  // 64-bit because a ten-digit count pushes it to 10000000000, past the 32-bit range.
  for (std::int64_t limit = 1000000; count >= limit; limit *= 10) ++width;
  common::append_integer(line, count, width);
}

}  // namespace

std::string rank_histogram_header(bool code_in_char) {
  std::string header;
  common::append_station_column(header, code_in_char);
  common::append_column(header, "longitude", common::column_role::hdr, common::column_type::real);
  common::append_column(header, "latitude", common::column_role::hdr, common::column_type::real);
  common::append_column(header, "hour", common::column_role::hdr, common::column_type::integer);
  common::append_column(header, "total_number", common::column_role::body, common::column_type::real);
  common::append_column(header, "msd", common::column_role::body, common::column_type::real);
  common::append_column(header, "p_value", common::column_role::body, common::column_type::real);
  common::append_bin_columns(header);
  return header;
}

void build_rank_histogram_line(std::string& line, bool code_in_char, const station_results& results, std::int32_t hour) {
  // Indexes the result arrays unchecked, so hour must lie in 0..24; 24 reads the pooled results.
  const auto h = static_cast<std::size_t>(hour);
  line.clear();
  common::append_station(line, results.station, code_in_char);
  common::append_real16(line, results.station.lon);
  common::append_real16(line, results.station.lat);
  // Keeps the latitude apart from the hour, whose field of two is full from 10 on.
  line.push_back(' ');
  common::append_integer(line, hour, 2);
  append_count(line, results.histograms.total_number[h]);
  common::append_real16(line, results.histograms.msd[h]);
  common::append_real16(line, results.p_value[h]);
  for (const float f : results.histograms.freq[h]) common::append_real16(line, f);
  common::trim_right(line);
}

void write_rank_histogram_file(const parameters& p, const common::hour_set& hours, const station_results& results) {
  common::text_sink file(p.outfile.trimmed());
  std::string line = " " + rank_histogram_header(p.l_code_in_char);
  file.write_line(line);
  std::string text;
  text.reserve(1700);
  const auto write_hour = [&](std::int32_t hour) {
    build_rank_histogram_line(text, p.l_code_in_char, results, hour);
    line.assign(" ");
    line.append(text);
    file.write_line(line);
  };
  for (const std::int32_t h : hours) write_hour(h);
  write_hour(common::pooled_hour);
  file.close();
}

common::grads_layout grads_file_layout(const common::hour_set& hours) {
  common::grads_layout layout;
  for (const std::int32_t h : hours) layout.blocks.push_back(common::hour_block_name(h));
  layout.blocks.push_back(common::hour_block_name(common::pooled_hour));
  // write_block fills its array in this order: five single values, then the bins from index 5 on.
  // Reordering one without the other would put values under the wrong names.
  layout.variables = {{"longitude", 0}, {"latitude", 0}, {"count", 0},
                      {"msd", 0},       {"p_value", 0},  {"freq", common::n_bins}};
  return layout;
}

void write_grads_file(const parameters& p, const common::hour_set& hours, const station_results& results) {
  const common::grads_layout layout = grads_file_layout(hours);
  common::grads_file file(p.outfile_grads.trimmed());
  std::array<float, 5 + common::n_bins> block{};  // the variables of the layout, in its order
  const auto write_block = [&](std::int32_t hour, std::int64_t position) {
    const auto h = static_cast<std::size_t>(hour);
    block[0] = results.station.lon;
    block[1] = results.station.lat;
    block[2] = static_cast<float>(results.histograms.total_number[h]);
    block[3] = results.histograms.msd[h];
    block[4] = results.p_value[h];
    // Every element is overwritten on each call, so no value of the previous hour stays in the
    // shared block.
    std::copy(results.histograms.freq[h].begin(), results.histograms.freq[h].end(), block.begin() + 5);
    file.write_records(layout.record(position), block);
  };
  std::int64_t position = 0;
  // Hours 6 and 18 take positions 0 and 1, which leaves position at 2 for the pooled block.
  for (const std::int32_t h : hours) write_block(h, position++);
  // With an empty hour set the pooled block is block 0.
  write_block(common::pooled_hour, position);
  file.close();
}

}  // namespace sitebins
