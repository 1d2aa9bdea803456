/*
 * Turns finished statistics and the station arrays into text tables. Each writer opens its own
 * sink, builds every line in a string, passes it on and closes the sink at the end. The tables by
 * hour walk the caller's hour set in its own order and use the hour directly as array index. The
 * shares must have been normalised before, since nothing here divides by a count.
 */
#include "sitepool/text_outputs.h"

#include <span>
#include <string>

#include "common/fields.h"
#include "common/text_sink.h"

namespace sitepool {

namespace {

// One line of a share of small p-values: "Frequency, p <= 0.01  06 UTC: 0.125".
std::string share_line(std::string_view label, std::int32_t hour, float share) {
  std::string line(label);
  common::append_two_digits(line, hour);
  line += " UTC: ";
  // Five columns with three decimals just hold the largest share, 1.000.
  common::append_fixed(line, share, 5, 3);
  common::trim_right(line);
  return line;
}

// A data line of a histogram table: the hour in 6 columns, then each value in
// its full 16-column field.
std::string histogram_line(std::int32_t hour, std::span<const float> values) {
  std::string line = " ";
  common::append_integer(line, hour, 6);
  // The length of the span sets the number of columns, so the caller decides how many bins a row
  // shows.
  for (const float value : values) common::append_real16(line, value);
  common::trim_right(line);
  return line;
}

}  // namespace

void write_summary(std::string_view path, const parameters& params, const common::hour_set& hours, std::int32_t n_stations,
                   const pooled_statistics& stats, const axis_limits& limits) {
  common::text_sink out(path);
  // A count of 85 gets the usual field of 3, while 1200 gets a field of 4, the length of its
  // decimal text.
  std::string line = "Number of stations: ";
  // From 1000 stations on the count is written whole, wider than its field:
  // the plot titles that pool_plots.gs draws take it from here.
  common::append_integer(line, n_stations, n_stations >= 1000 ? static_cast<int>(std::to_string(n_stations).size()) : 3);
  out.write_line(line);

  line = "Number of p-value bins: ";
  common::append_integer(line, params.nbins_p, 3);
  out.write_line(line);

  // The limits are read only under this flag; without it the shares follow the bin count directly.
  if (params.grads_out) {
    line = "Axis_limit_p_for_GrADS ";
    common::append_fixed(line, limits.p, 6, 3);
    out.write_line(line);
    line = "Axis_limit_q_for_GrADS ";
    common::append_fixed(line, limits.q, 6, 3);
    out.write_line(line);
  }

  for (const std::int32_t h : hours) {
    // The three labels are padded to the same 22 characters, so the hour and the share start in
    // the same columns on each line.
    out.write_line(share_line("Frequency, p <= 0.001 ", h, stats.p_le_001[h]));
    out.write_line(share_line("Frequency, p <= 0.01  ", h, stats.p_le_01[h]));
    out.write_line(share_line("Frequency, p <= 0.05  ", h, stats.p_le_05[h]));
  }
  out.close();
}

void write_pooled_histograms(std::string_view path, const common::hour_set& hours, const pooled_statistics& stats) {
  common::text_sink out(path);
  std::string header;
  common::append_column(header, "hour", common::column_role::hdr, common::column_type::integer);
  common::append_bin_columns(header);
  // The blank in front matches the one with which histogram_line starts each data line.
  out.write_line(" " + header);
  for (const std::int32_t h : hours) out.write_line(histogram_line(h, stats.q_pooled[h]));
  out.close();
}

void write_station_p_values(std::string_view path, const station_list& stations) {
  common::text_sink out(path);
  // Two blanks before the first name, and a tab between the longitude and
  // latitude names: both are part of the format.
  std::string before_tab;
  common::append_column(before_tab, "station", common::column_role::hdr, common::column_type::integer);
  common::append_column(before_tab, "longitude", common::column_role::hdr, common::column_type::real);
  std::string after_tab;
  common::append_column(after_tab, "latitude", common::column_role::hdr, common::column_type::real);
  common::append_column(after_tab, "p_value", common::column_role::body, common::column_type::real);
  out.write_line("  " + before_tab + "\t" + after_tab);

  std::string line;
  for (std::int32_t s = 0; s < stations.n_stations; ++s) {
    // Seven blanks and a field of 6 put the end of the station code in column 13.
    line = "       ";
    common::append_integer(line, stations.stn_code[s], 6);
    common::append_real16(line, stations.stn_lon[s]);
    common::append_real16(line, stations.stn_lat[s]);
    // The p-values are indexed by hour first and station second; this table takes the pooled row
    // alone.
    common::append_real16(line, stations.p_value[common::pooled_hour][s]);
    common::trim_right(line);
    out.write_line(line);
  }
  out.close();
}

void write_p_value_histograms(std::string_view path, const common::hour_set& hours, std::int32_t nbins_p,
                              const pooled_statistics& stats) {
  common::text_sink out(path);
  std::string header;
  common::append_column(header, "hour", common::column_role::hdr, common::column_type::integer);
  std::string name;
  for (std::int32_t i = 1; i <= nbins_p; ++i) {
    name = "p";
    // The names count from 0 while the bins count from 1: with 20 bins they run from p00 to p19.
    // Two digits are enough up to max_p_bins, whose last name is p99.
    common::append_two_digits(name, i - 1);
    common::append_column(header, name, common::column_role::body, common::column_type::real);
  }
  out.write_line(" " + header);
  for (const std::int32_t h : hours) {
    // A row of p_hist has max_p_bins cells whatever the run uses, so it is cut to the bins the
    // header names. nbins_p must not exceed max_p_bins, or first() would reach past the row.
    out.write_line(histogram_line(h, std::span<const float>(stats.p_hist[h]).first(nbins_p)));
  }
  out.close();
}

}  // namespace sitepool
