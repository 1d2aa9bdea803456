#include "rank_histogram_file.h"

#include <array>

#include "fields.h"
#include "grads_file.h"
#include "text_sink.h"

namespace {

// Counts of a million and more would run into the hour field before them;
// such a count keeps one blank before it so the line still reads as 107 values.
void append_count(std::string& line, std::int32_t count) {
  int width = 7;
  for (std::int64_t limit = 1000000; count >= limit; limit *= 10) ++width;
  append_integer(line, count, width);
}

std::int32_t count_of_hour(const sitebins_tables& tables, std::int32_t hour) {
  return hour == pooled_hour ? tables.total_number_pooled : tables.total_number[static_cast<std::size_t>(hour)];
}

}  // namespace

std::string rank_histogram_header(bool code_in_char) {
  std::string header;
  append_station_column(header, code_in_char);
  append_column(header, "longitude", column_role::hdr, column_type::real);
  append_column(header, "latitude", column_role::hdr, column_type::real);
  append_column(header, "hour", column_role::hdr, column_type::integer);
  append_column(header, "total_number", column_role::body, column_type::real);
  append_column(header, "msd", column_role::body, column_type::real);
  append_column(header, "p_value", column_role::body, column_type::real);
  append_bin_columns(header);
  return header;
}

void build_rank_histogram_line(std::string& line, const sitebins_parameters& p, const sitebins_tables& tables,
                               std::int32_t hour) {
  const auto h = static_cast<std::size_t>(hour);
  line.clear();
  append_station(line, tables.station, p.l_code_in_char);
  append_real16(line, tables.station.lon);
  append_real16(line, tables.station.lat);
  line.push_back(' ');
  append_integer(line, hour, 2);
  append_count(line, count_of_hour(tables, hour));
  append_real16(line, tables.msd[h]);
  append_real16(line, tables.p_value[h]);
  for (const float f : tables.freq[h]) append_real16(line, f);
  trim_right(line);
}

void write_rank_histogram_file(const sitebins_parameters& p, const sitebins_tables& tables) {
  text_sink file(p.outfile.trimmed());
  std::string line = " " + rank_histogram_header(p.l_code_in_char);
  file.write_line(line);
  std::string text;
  text.reserve(1700);
  const auto write_hour = [&](std::int32_t hour) {
    build_rank_histogram_line(text, p, tables, hour);
    line.assign(" ");
    line.append(text);
    file.write_line(line);
  };
  for (const std::int32_t h : tables.hours) write_hour(h);
  write_hour(pooled_hour);
  file.close();
}

void write_grads_file(const sitebins_parameters& p, const sitebins_tables& tables) {
  constexpr int block_size = 105;
  grads_file file(p.outfile_grads.trimmed());
  std::array<float, block_size> block{};
  const auto write_block = [&](std::int32_t hour, std::int32_t position) {
    const auto h = static_cast<std::size_t>(hour);
    block[0] = tables.station.lon;
    block[1] = tables.station.lat;
    block[2] = static_cast<float>(count_of_hour(tables, hour));
    block[3] = tables.msd[h];
    block[4] = tables.p_value[h];
    std::copy(tables.freq[h].begin(), tables.freq[h].end(), block.begin() + 5);
    file.write_records(std::int64_t{block_size} * position + 1, block);
  };
  for (const std::int32_t h : tables.hours) write_block(h, (h - p.hour1) / p.hour_step);
  // With an empty hour set the pooled block is block 0.
  write_block(pooled_hour, tables.hours.count);
  file.close();
}
