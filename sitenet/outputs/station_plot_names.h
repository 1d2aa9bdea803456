// The names of the PNG plots of a station, which grads/station_plots.gs
// draws after its PNG_PREFIX: "time_series_HH.png" of each six-hourly slot
// and "rank_histogram_HH.png" of each slot and of the pooled hours
// ("rank_histogram_pooled.png"). The charts step and the report page name
// them from here; the script's own text spells the same names.
#pragma once

#include <string>
#include <string_view>

namespace sitenet::outputs {

inline constexpr std::string_view time_series_plot_start = "time_series_";
inline constexpr std::string_view rank_histogram_plot_start = "rank_histogram_";
inline constexpr std::string_view plot_extension = ".png";
inline constexpr std::string_view pooled_plot_slot = "pooled";

// "time_series_06.png" of the slot "06".
inline std::string time_series_plot_name(std::string_view slot) {
  return std::string(time_series_plot_start) + std::string(slot) + std::string(plot_extension);
}

// "rank_histogram_06.png" of the slot "06", "rank_histogram_pooled.png" of
// the pooled hours.
inline std::string rank_histogram_plot_name(std::string_view slot) {
  return std::string(rank_histogram_plot_start) + std::string(slot) + std::string(plot_extension);
}

}  // namespace sitenet::outputs
