#include "sitenet/plan.h"

#include <charconv>
#include <map>
#include <sstream>
#include <string_view>

#include "common/param_group.h"
#include "common/run_error.h"
#include "common/whole_file.h"
#include "common/text_fields.h"
#include "sitenet/files.h"
#include "sitenet/run_directory.h"

namespace sitenet {
namespace {

constexpr std::string_view plan_header = "sitenet plan 1";
constexpr std::string_view template_entry = "template";

template <class Number>
Number number_of(const std::string& text, const std::string& where) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    throw common::run_error(where + ": '" + common::shown_text(text) + "' is no number");
  return value;
}

float float_of(const std::string& text, const std::string& where) {
  if (text == "NaN") return __builtin_nanf("");
  if (text == "Infinity") return __builtin_inff();
  if (text == "-Infinity") return -__builtin_inff();
  float value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    throw common::run_error(where + ": '" + common::shown_text(text) + "' is no number");
  return value;
}

siteboot::null_kind null_of(const std::string& name, const std::string& where) {
  const std::optional<siteboot::null_kind> null = siteboot::null_named(name);
  if (!null) throw common::run_error(where + ": siteboot offers no null model '" + common::shown_text(name) + "'");
  return *null;
}

std::string join_codes(const std::vector<std::string>& codes) {
  std::string text;
  for (const std::string& code : codes) text += (text.empty() ? "" : ",") + code;
  return text;
}

}  // namespace

void write_plan(const run_plan& plan) {
  const run_options& o = plan.options;
  const sitebins::parameters& t = plan.station_keys;
  std::string text(plan_header);
  text += "\n";
  text += "samples\t" + std::to_string(o.samples) + "\n";
  text += "null\t" + std::string(siteboot::null_name(o.null)) + "\n";
  text += "seed\t" + std::to_string(o.seed) + "\n";
  if (o.year_correlation) text += "year_correlation\t" + siteboot::year_correlation_text(*o.year_correlation) + "\n";
  text += "nbins_p\t" + std::to_string(o.nbins_p) + "\n";
  text += std::string("fdr\t") + (o.fdr_by ? "by" : "bh") + "\n";
  text += "per_task\t" + std::to_string(o.per_task) + "\n";
  text += "charts\t" + join_codes(o.charts) + "\n";
  text += "command\t" + o.command_line + "\n";
  // The template as sitebins writes its group, a "template" entry per line.
  for (const std::string& line : common::split_list(sitebins::write_parameters(t), '\n')) {
    text += std::string(template_entry) + "\t" + line + "\n";
  }
  for (const station_entry& s : plan.stations) {
    text += "station\t" + s.code + "\t" + (s.code_in_char ? "c" : "i") + "\t" + std::to_string(s.line) + "\t" +
            s.series.string() + "\t" + s.quantiles.string() + "\t" + s.bootstrap.string();
    // The table's optional columns, only where one is given: plans without
    // them keep the seven fields that earlier versions wrote.
    if (!(s.name + s.lon + s.lat + s.reference + s.window).empty()) {
      text += "\t" + s.name + "\t" + s.lon + "\t" + s.lat + "\t" + s.reference + "\t" + s.window;
    }
    text += "\n";
  }
  common::write_whole_file(plan.out / plan_name, text);
}

run_plan read_plan(const std::filesystem::path& out) {
  const std::filesystem::path path = out / plan_name;
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
    throw common::run_error("cannot read '" + path.string() + "': is this the --out folder of a sitenet run?");
  // A FIFO or a device standing as the plan is refused, not waited on.
  const std::optional<std::string> text = common::read_needed_file(path);
  run_plan plan;
  plan.out = std::filesystem::absolute(out).lexically_normal();
  std::istringstream in(*text);
  std::string line;
  std::string template_group;
  if (!std::getline(in, line) || line != plan_header) throw common::run_error(path.string() + " is not a sitenet plan");
  for (int number = 2; std::getline(in, line); ++number) {
    const std::string where = path.string() + ", line " + std::to_string(number);
    const std::vector<std::string> f = common::split_fields(line, '\t');
    const auto need = [&](std::size_t n) {
      if (f.size() != n) throw common::run_error(where + ": damaged (" + std::to_string(f.size()) + " fields)");
    };
    run_options& o = plan.options;
    sitebins::parameters& t = plan.station_keys;
    const std::string& key = f[0];
    if (key == "command") {
      o.command_line = line.substr(key.size() + 1);
    } else if (key == template_entry) {
      template_group += line.substr(key.size() + 1) + "\n";
    } else if (key == "station") {
      if (f.size() != 12) need(7);
      station_entry s;
      s.code = f[1];
      s.code_in_char = f[2] == "c";
      s.line = number_of<int>(f[3], where);
      s.series = f[4];
      s.quantiles = f[5];
      s.bootstrap = f[6];
      if (f.size() == 12) {
        s.name = f[7];
        s.lon = f[8];
        s.lat = f[9];
        s.reference = f[10];
        s.window = f[11];
      }
      plan.stations.push_back(std::move(s));
    } else if (key == "hours") {  // this entry and those below: plans written before the template entries
      need(4);
      t.hour1 = number_of<std::int32_t>(f[1], where);
      t.hour2 = number_of<std::int32_t>(f[2], where);
      t.hour_step = number_of<std::int32_t>(f[3], where);
    } else if (key == "window") {
      need(5);
      t.year1 = number_of<std::int32_t>(f[1], where);
      t.month1 = number_of<std::int32_t>(f[2], where);
      t.year2 = number_of<std::int32_t>(f[3], where);
      t.month2 = number_of<std::int32_t>(f[4], where);
    } else {
      need(2);
      const std::string& value = f[1];
      if (key == "samples")
        o.samples = number_of<siteboot::sample_count>(value, where);
      else if (key == "null")
        o.null = null_of(value, where);
      else if (key == "seed")
        o.seed = number_of<std::uint64_t>(value, where);
      else if (key == "year_correlation")
        o.year_correlation = number_of<double>(value, where);
      else if (key == "nbins_p")
        o.nbins_p = number_of<std::int32_t>(value, where);
      else if (key == "fdr")  // a plan written before has none: bh
        o.fdr_by = value == "by";
      else if (key == "per_task")
        o.per_task = number_of<std::int32_t>(value, where);
      else if (key == "charts")
        o.charts = common::split_list(value, ',');
      else if (key == "grads_out")
        t.grads_out = value == "1";
      else if (key == "l_round_hour")
        t.l_round_hour = value == "1";
      else if (key == "miss")
        t.miss = float_of(value, where);
      else
        throw common::run_error(where + ": unknown entry '" + common::shown_text(key) + "'");
    }
  }
  if (!template_group.empty()) {
    std::istringstream group(template_group);
    try {
      plan.station_keys = sitebins::read_parameters(group);
    } catch (const common::run_error& problem) {
      throw common::run_error(path.string() + ": the template: " + problem.what());
    }
  }
  if (plan.options.per_task < 1) throw common::run_error(path.string() + ": per_task must be at least 1");
  return plan;
}

namespace {

// The fields of a station that its results are made from.
std::vector<std::pair<const char*, std::string>> station_fields(const station_entry& s) {
  return {{"code kind", code_kind_name(s.code_in_char)},
          {"series file", s.series.string()},
          {"quantiles file", s.quantiles.string()},
          {"bootstrap file", s.bootstrap.string()},
          {"name", s.name},
          {"lon", s.lon},
          {"lat", s.lat},
          {"reference years", s.reference},
          {"window", s.window}};
}

std::string rho_text(const std::optional<double>& rho) {
  return rho ? siteboot::year_correlation_text(*rho) : "each station its own";
}

}  // namespace

std::vector<std::string> plan_differences(const run_plan& before, const run_plan& now) {
  std::vector<std::string> found;
  const auto option = [&](const char* name, const std::string& was, const std::string& is) {
    if (was != is) found.push_back(std::string(name) + " " + is + " (the run's: " + was + ")");
  };
  const run_options& b = before.options;
  const run_options& n = now.options;
  option("--samples", std::to_string(b.samples), std::to_string(n.samples));
  option("--null", std::string(siteboot::null_name(b.null)), std::string(siteboot::null_name(n.null)));
  option("--seed", std::to_string(b.seed), std::to_string(n.seed));
  // Without --year-correlation a run keeps the rho of its plan.
  if (n.year_correlation) option("--year-correlation", rho_text(b.year_correlation), rho_text(n.year_correlation));
  option("--nbins-p", std::to_string(b.nbins_p), std::to_string(n.nbins_p));
  option("--fdr", b.fdr_by ? "by" : "bh", n.fdr_by ? "by" : "bh");
  if (sitebins::write_parameters(before.station_keys) != sitebins::write_parameters(now.station_keys))
    found.push_back("another template (its param group differs from the run's)");

  std::map<std::string, const station_entry*> earlier;
  for (const station_entry& s : before.stations) earlier.emplace(s.code, &s);
  for (const station_entry& s : now.stations) {
    const auto was = earlier.find(s.code);
    if (was == earlier.end()) {
      found.push_back("station " + s.code + " added");
      continue;
    }
    const auto old_fields = station_fields(*was->second);
    const auto new_fields = station_fields(s);
    for (std::size_t i = 0; i < new_fields.size(); ++i) {
      if (old_fields[i].second == new_fields[i].second) continue;
      found.push_back("station " + s.code + ": its " + new_fields[i].first + " '" +
                      common::shown_text(new_fields[i].second) + "' (the run's: '" +
                      common::shown_text(old_fields[i].second) + "')");
    }
    earlier.erase(was);
  }
  for (const station_entry& s : before.stations) {
    if (earlier.count(s.code) != 0) found.push_back("station " + s.code + " left out");
  }
  return found;
}

std::size_t task_count(const run_plan& plan) {
  const auto k = static_cast<std::size_t>(plan.options.per_task);
  return (plan.stations.size() + k - 1) / k;
}

station_range task_stations(const run_plan& plan, std::size_t index) {
  const auto k = static_cast<std::size_t>(plan.options.per_task);
  const std::size_t first = std::min(index * k, plan.stations.size());
  return {first, std::min(first + k, plan.stations.size())};
}

std::uint64_t station_seed(std::uint64_t network_seed, const std::string& code) {
  // FNV-1a over the code, then one splitmix64 round over seed and hash, so
  // that near seeds and near codes give unrelated streams.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : code) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  std::uint64_t z = network_seed + 0x9e3779b97f4a7c15ull * (hash | 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace sitenet
