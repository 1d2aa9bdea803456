/*
 * Works out the axis ranges of the plots and writes them, with curve colours, labels and the
 * station's position, as small text files. compute_plot_ranges reduces the loaded tables to one
 * range per slot, and write_command_files passes these to one writer per kind of file. The lines
 * carry no slot names, so their order is what ties a range to its plot.
 */
#include "sitechart/command_files.h"

#include <cmath>
#include <string>
#include <string_view>

#include "common/fields.h"
#include "common/text_sink.h"

namespace sitechart {

namespace {

// GrADS colour numbers from the first year's colour to the last one's.
constexpr std::array<std::int32_t, 13> color{9, 14, 4, 11, 5, 13, 3, 10, 7, 12, 8, 2, 6};

// Element s - 1 belongs to slot s, the same order as msd and pval, which are indexed together with
// it.
constexpr std::array<std::string_view, histogram_slots> label_suffixes{"_00", "_06", "_12", "_18", ""};

// The parts are joined without a separator, so an out_dir of "charts/" gives "charts/coordinates",
// while "charts" gives "chartscoordinates".
std::string output_name(const parameters& params, std::string_view fixed_part) {
  std::string name(params.out_dir.trimmed());
  name.append(fixed_part);
  return name;
}

void write_vrange_commands(const std::string& path, const plot_ranges& ranges) {
  common::text_sink out(path);
  std::string line;
  // The four time series ranges come first, in slot order, followed by the five of the rank
  // histograms.
  for (std::size_t s = 0; s < ranges.lower.size(); ++s) {
    line = "set vrange ";
    common::append_fixed(line, ranges.lower[s], 10, 3);
    common::append_fixed(line, ranges.upper[s], 10, 3);
    out.write_line(line);
  }
  for (const float hist_max : ranges.hist_max) {
    // The axis starts at 0, and a largest frequency of 0.02 puts its top at 2.2.
    line = "set vrange 0 ";
    common::append_fixed(line, hist_max * 110.0f, 7, 3);
    out.write_line(line);
  }
  out.close();
}

void write_time_series_commands(const std::string& path, std::int64_t nyears) {
  common::text_sink out(path);
  std::string line;
  // A window of 0 or fewer years writes no commands and leaves the file empty.
  for (std::int64_t y = 1; y <= nyears; ++y) {
    out.write_line("set cthick 4");
    out.write_line("set cstyle 0");
    out.write_line("set cmark 3");
    out.write_line("set digsiz 0.07");
    line = "set ccolor ";
    common::append_integer(line, year_colour(y, nyears), 2);
    out.write_line(line);
    line = "d &0(z=";
    common::append_integer(line, y, 2);
    line.push_back(')');
    out.write_line(line);
  }
  out.close();
}

void write_coordinates(const std::string& path, const common::station_fields& station) {
  common::text_sink out(path);
  std::string line;
  common::append_fixed(line, station.lon, 8, 3);
  out.write_line(line);
  // append_fixed adds to the text already there, so without this the second line would begin with
  // the longitude again.
  line.clear();
  common::append_fixed(line, station.lat, 8, 3);
  out.write_line(line);
  out.close();
}

void write_msd_and_p_value(const std::string& path, float msd, float pval) {
  common::text_sink out(path);
  out.write_line("set strsiz 0.17");
  out.write_line("set string 1 l 4 0");
  std::string line = "  draw string 1.3 &0 MSD=";
  common::append_fixed(line, msd, 5, 3);
  out.write_line(line);
  line = "  draw string 3.0 &0 p-value=";
  common::append_fixed(line, pval, 5, 3);
  out.write_line(line);
  out.close();
}

}  // namespace

namespace {

// One bound of a time series plot: the extreme of the cells that take part,
// starting from the first of them; `fallback` when none does.
struct bound {
  float value = 0.0f;
  // Keeps the initial 0 out of the result: the first candidate is taken whatever its value, so a
  // slot with values from 5 to 9 gets a lower bound of 5, not 0.
  bool started = false;
  void lower_to(float candidate) {
    if (!started || candidate < value) value = candidate;
    started = true;
  }
  void raise_to(float candidate) {
    if (!started || candidate > value) value = candidate;
    started = true;
  }
  float or_else(float fallback) const { return started ? value : fallback; }
};

}  // namespace

// Each slot is scanned over all its days, quantiles and yearly values feeding the same two bounds,
// so that curves and quantile lines fit on one axis. A series without years leaves the quantiles
// alone to set the range.
plot_ranges compute_plot_ranges(const time_series& series, const quantile_table& quantiles,
                                const rank_histograms& histograms, float miss) {
  const float miss_magnitude = std::fabs(miss);
  // A day without quantiles holds miss; it would stretch the axis to miss.
  const auto quantile_takes_part = [miss_magnitude](float q) { return !(std::fabs(q) >= miss_magnitude); };
  plot_ranges ranges{};
  for (std::int32_t s = 1; s <= hour_slots; ++s) {
    bound vmin;
    bound vmax;
    for (std::int32_t d = 1; d <= days_per_year; ++d) {
      const float low = quantiles.lowest(d, s);
      const float high = quantiles.highest(d, s);
      if (quantile_takes_part(low)) vmin.lower_to(low);
      if (quantile_takes_part(high)) vmax.raise_to(high);
      for (const float v : series.years_of(d, s)) {
        if (std::fabs(v) < miss_magnitude) vmin.lower_to(v);
        if (v < miss_magnitude) vmax.raise_to(v);
      }
    }
    // A slot where nothing takes part keeps the quantiles of its first day.
    const float lowest = vmin.or_else(quantiles.lowest(1, s));
    const float highest = vmax.or_else(quantiles.highest(1, s));
    const float range = highest - lowest;
    // The margin is a share of the range, not of the value: bounds of 10 and 30 become 9 and 31.
    ranges.lower[static_cast<std::size_t>(s - 1)] = lowest - 0.05f * range;
    ranges.upper[static_cast<std::size_t>(s - 1)] = highest + 0.05f * range;
  }
  for (std::int32_t s = 1; s <= histogram_slots; ++s) {
    // Starting from 0 keeps a negative miss from setting the maximum, so a slot whose bins are all
    // at such a miss gives 0.
    float hist_max = 0.0f;
    for (const float frequency : histograms.bins(s)) {
      if (frequency > hist_max) hist_max = frequency;
    }
    ranges.hist_max[static_cast<std::size_t>(s - 1)] = hist_max;
  }
  return ranges;
}

// Expects y from 1 to nyears; the result indexes the colour table, and a y outside could lead past
// its ends. With more than 13 years, some years share a colour.
std::int32_t colour_index(std::int64_t y, std::int64_t nyears) {
  // A single year would otherwise divide 0 by 0 below.
  if (nyears == 1) return 7;
  // For year 2 of 5 the position is 0.25, which gives index 4 and so colour 11. The first year
  // gives index 1, the last 13.
  const float position = (static_cast<float>(y) - 1.0f) / (static_cast<float>(nyears) - 1.0f);
  // std::round takes halves away from zero: 2.5 gives 3.
  return static_cast<std::int32_t>(std::round(position * 12.0f + 1.0f));
}

std::int32_t year_colour(std::int64_t y, std::int64_t nyears) {
  return color[static_cast<std::size_t>(colour_index(y, nyears) - 1)];
}

void write_command_files(const parameters& params, const plot_ranges& ranges, const common::station_fields& station,
                         const rank_histograms& histograms) {
  write_vrange_commands(output_name(params, "vrange_commands"), ranges);
  write_time_series_commands(output_name(params, "time_series_commands"), params.nyears);
  write_coordinates(output_name(params, "coordinates"), station);
  if (!params.include_rank_histograms) return;
  for (std::size_t s = 0; s < label_suffixes.size(); ++s) {
    const std::string name = output_name(params, std::string("msd_and_p-value").append(label_suffixes[s]));
    write_msd_and_p_value(name, histograms.msd[s], histograms.pval[s]);
  }
}

}  // namespace sitechart
