#include "sitenet/station_template.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>

#include "common/param_group.h"
#include "common/run_error.h"
#include "common/values.h"

namespace sitenet {
namespace {

constexpr std::array<std::string_view, 6> per_station_keys{"infile",  "quantile_file", "msd_bootstrap_file",
                                                           "outfile", "outfile_grads", "l_code_in_char"};

std::string param_text(std::string_view text) {
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

const char* logical(bool value) { return value ? ".true." : ".false."; }

}  // namespace

std::string exact_float_text(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  std::array<char, 64> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed).ptr;
  return std::string(text.data(), end);
}

common::hour_set station_hours(const station_template& t) {
  return common::build_hour_set(t.hour1, t.hour2, t.hour_step, 23);
}

pool_hours pool_hour_set(const station_template& t) {
  const common::hour_set hours = station_hours(t);
  const std::int32_t first = hours.members[0];
  const std::int32_t last = hours.members[static_cast<std::size_t>(hours.count - 1)];
  // One hour: any step from it reaches 24.
  if (hours.count == 1) return {first, 24, 24 - first};
  // Counting up, 24 must be the next hour of the grid; counting down, the one before the first.
  if (t.hour_step > 0 && last + t.hour_step == 24) return {first, 24, t.hour_step};
  if (t.hour_step < 0 && first - t.hour_step == 24) return {24, last, t.hour_step};
  throw common::run_error(
      "the hour set hour1 = " + std::to_string(t.hour1) + ", hour2 = " + std::to_string(t.hour2) +
      ", hour_step = " + std::to_string(t.hour_step) +
      " does not reach the pooled hour 24 on its grid, so sitepool cannot read the stations' pooled "
      "lines with their hours; choose hours whose grid meets 24 (for instance hour1 = 0, "
      "hour_step = 6)");
}

station_template read_station_template(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw common::file_error("open the template", path.string());
  station_template t;
  // The per-station keys are declared so that the reader knows them and the
  // template can be refused by name, rather than as unknown keys.
  common::param_text ignored_text;
  bool ignored_logical = false;
  std::array<common::param_key, 16> keys{{
      {"infile", common::ref(ignored_text)},
      {"outfile", common::ref(ignored_text)},
      {"quantile_file", common::ref(ignored_text)},
      {"msd_bootstrap_file", common::ref(ignored_text)},
      {"hour1", common::ref(t.hour1)},
      {"hour2", common::ref(t.hour2)},
      {"hour_step", common::ref(t.hour_step)},
      {"year1", common::ref(t.year1)},
      {"year2", common::ref(t.year2)},
      {"month1", common::ref(t.month1)},
      {"month2", common::ref(t.month2)},
      {"grads_out", common::ref(t.grads_out), true},
      {"outfile_grads", common::ref(ignored_text)},
      {"l_code_in_char", common::ref(ignored_logical)},
      {"l_round_hour", common::ref(t.l_round_hour)},
      {"miss", common::ref(t.miss), common::preset_miss},
  }};
  const std::string where = "the template " + path.string();
  try {
    common::read_param_group(in, keys);
    for (const common::param_key& key : keys) {
      for (const std::string_view own : per_station_keys) {
        if (key.name == own && key.assigned) {
          throw common::run_error("sets " + std::string(own) +
                                  ", which sitenet sets for each station from the station table; remove it");
        }
      }
    }
    for (const std::string_view needed :
         {"hour1", "hour2", "hour_step", "year1", "year2", "month1", "month2", "l_round_hour"}) {
      common::require_defined(keys, needed);
    }
    if (station_hours(t).count == 0) {
      throw common::run_error("the hour set hour1 = " + std::to_string(t.hour1) + ", hour2 = " +
                              std::to_string(t.hour2) + ", hour_step = " + std::to_string(t.hour_step) + " is empty");
    }
    pool_hour_set(t);
  } catch (const common::run_error& problem) {
    throw common::run_error(where + ": " + problem.what());
  }
  return t;
}

std::string station_param_text(const station_template& t, const station_files& files) {
  std::string text = "&param\n";
  text += "  infile = " + param_text(files.infile) + "\n";
  text += "  quantile_file = " + param_text(files.quantile_file) + "\n";
  text += "  msd_bootstrap_file = " + param_text(files.msd_bootstrap_file) + "\n";
  text += "  outfile = " + param_text(files.outfile) + "\n";
  text += "  grads_out = " + std::string(logical(t.grads_out));
  if (t.grads_out) text += ", outfile_grads = " + param_text(files.outfile_grads);
  text += "\n";
  text += "  l_code_in_char = " + std::string(logical(files.code_in_char)) + "\n";
  text += "  hour1 = " + std::to_string(t.hour1) + ", hour2 = " + std::to_string(t.hour2) +
          ", hour_step = " + std::to_string(t.hour_step) + "\n";
  text += "  year1 = " + std::to_string(t.year1) + ", month1 = " + std::to_string(t.month1) +
          ", year2 = " + std::to_string(t.year2) + ", month2 = " + std::to_string(t.month2) + "\n";
  text += "  l_round_hour = " + std::string(logical(t.l_round_hour)) + "\n";
  text += "  miss = " + exact_float_text(t.miss) + "\n";
  text += "/\n";
  return text;
}

}  // namespace sitenet
