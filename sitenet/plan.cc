/*
 * Turns a run's plan into a keyed text file and back, compares two plans, and divides the stations
 * among tasks. write_plan and read_plan are a pair: an entry or field added to one needs its
 * counterpart in the other, and the reader also accepts the shorter or older forms of some
 * entries. plan_differences works on two plans in memory and returns one message per difference.
 * The task functions share the per_task option, which read_plan checks to be at least 1 because
 * they divide by it. station_seed depends only on its two arguments.
 */
#include "sitenet/plan.h"

#include <map>
#include <sstream>
#include <string_view>

#include "common/joined.h"
#include "common/keyed_record.h"
#include "common/param_group.h"
#include "common/run_error.h"
#include "common/whole_file.h"
#include "common/text_fields.h"
#include "sitenet/files.h"
#include "sitenet/run_directory.h"

namespace sitenet {
namespace {

// Must match the first line of the file exactly: read_plan refuses a plan with any other header,
// so changing this text shuts out the plans already written.
constexpr std::string_view plan_header = "sitenet plan 1";
constexpr std::string_view template_entry = "template";

// Turns the name stored in a plan into its null model. A name siteboot does not know stops the
// reading, with `where` giving the file and line.
siteboot::null_kind null_of(const std::string& name, const std::string& where) {
  const std::optional<siteboot::null_kind> null = siteboot::null_named(name);
  if (!null) throw common::run_error(where + ": siteboot offers no null model '" + common::shown_text(name) + "'");
  return *null;
}

}  // namespace

// Builds the whole text in memory and writes it in one call at the end. The output folder is not
// an entry; read_plan takes it from its own argument.
void write_plan(const run_plan& plan) {
  const run_options& o = plan.options;
  const sitebins::parameters& t = plan.station_keys;
  std::string text(plan_header);
  text += "\n";
  text += common::keyed_line_text({"samples", std::to_string(o.samples)});
  text += common::keyed_line_text({"null", siteboot::null_name(o.null)});
  text += common::keyed_line_text({"seed", std::to_string(o.seed)});
  // Written only when a value was given: the missing entry is itself the record that stations use
  // their own rho.
  if (o.year_correlation)
    text += common::keyed_line_text({"year_correlation", siteboot::year_correlation_text(*o.year_correlation)});
  for (const auto& [group, prior] : o.rho_priors) {
    std::vector<std::string> fields{"year_correlation_prior", siteboot::year_correlation_prior_text(prior)};
    // The prior without a group is stored under the empty name. Its line has two fields instead of
    // three, which read_plan turns back into the empty key.
    if (!group.empty()) fields.push_back(group);
    text += common::keyed_line_text(fields);
  }
  text += common::keyed_line_text({"nbins_p", std::to_string(o.nbins_p)});
  text += common::keyed_line_text({"fdr", o.fdr_by ? "by" : "bh"});
  text += common::keyed_line_text({"per_task", std::to_string(o.per_task)});
  text += common::keyed_line_text({"charts", common::joined(o.charts, ",")});
  text += common::keyed_line_text({"command", o.command_line});
  // The template as sitebins writes its group, a "template" entry per line.
  for (const std::string& line : common::split_list(sitebins::write_parameters(t), '\n')) {
    text += common::keyed_line_text({template_entry, line});
  }
  for (const station_entry& s : plan.stations) {
    std::vector<std::string> fields{"station", s.code, s.code_in_char ? "c" : "i", std::to_string(s.line),
                                    s.series.string(), s.quantiles.string(), s.bootstrap.string()};
    // The table's optional columns, only where one is given: plans without
    // them keep the seven fields that earlier versions wrote.
    if (!(s.name + s.lon + s.lat + s.reference + s.window + s.group).empty()) {
      // All five go in together, even the empty ones, since the reader finds them by position. A
      // station with only a group therefore still gets twelve fields before it, thirteen in all.
      fields.insert(fields.end(), {s.name, s.lon, s.lat, s.reference, s.window});
    }
    // Likewise the group, a field of its own after them.
    if (!s.group.empty()) fields.push_back(s.group);
    text += common::keyed_line_text(fields);
  }
  common::write_whole_file(plan.out / plan_name, text);
}

// Reads the entries in whatever order they stand, collecting the template's text on the way and
// parsing it only after the last line. Damaged, unknown or unreadable entries throw a run_error
// that names the file.
run_plan read_plan(const std::filesystem::path& out) {
  const std::filesystem::path path = out / plan_name;
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone passes this test and is
  // left to the read below; the message here is for a folder without any plan entry.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
    throw common::run_error("cannot read '" + path.string() + "': is this the --out folder of a sitenet run?");
  // A FIFO or a device standing as the plan is refused, not waited on.
  const common::keyed_record record = common::read_keyed_record(common::read_needed_file(path), true);
  if (record.header != plan_header) throw common::run_error(path.string() + " is not a sitenet plan");
  run_plan plan;
  // Made absolute from the folder given now, not from anything stored in the plan.
  plan.out = std::filesystem::absolute(out).lexically_normal();
  std::string template_group;
  // Plans written before the template entries: the template's keys one by
  // one, read as sitebins reads them.
  std::string earlier_keys;
  for (const common::keyed_line& line : record.lines) {
    const std::string where = path.string() + ", line " + std::to_string(line.number);
    const std::vector<std::string>& f = line.fields;
    const auto need = [&](std::size_t n) {
      if (f.size() != n) throw common::run_error(where + ": damaged (" + std::to_string(f.size()) + " fields)");
    };
    run_options& o = plan.options;
    const std::string& key = line.key();
    if (key == "command") {
      // The rest of the line after the key is taken as it stands, without a check of the field
      // count.
      o.command_line = line.after_fields(1);
    } else if (key == template_entry) {
      template_group += line.after_fields(1) + "\n";
    } else if (key == "station") {
      // Three lengths are valid: 7, 12 with the optional columns, and 13 with the group as well.
      // For any other length need(7) throws, and for 7 it lets the line pass.
      if (f.size() != 12 && f.size() != 13) need(7);
      station_entry s;
      s.code = f[1];
      s.code_in_char = f[2] == "c";
      s.line = common::number_of<int>(f[3], where);
      s.series = f[4];
      s.quantiles = f[5];
      s.bootstrap = f[6];
      if (f.size() >= 12) {
        s.name = f[7];
        s.lon = f[8];
        s.lat = f[9];
        s.reference = f[10];
        s.window = f[11];
      }
      if (f.size() == 13) s.group = f[12];
      plan.stations.push_back(std::move(s));
    } else if (key == "year_correlation_prior") {
      // A third field names the group of stations whose prior it is.
      if (f.size() != 3) need(2);
      const std::optional<siteboot::year_correlation_prior> prior = siteboot::year_correlation_prior_of(f[1]);
      if (!prior) {
        throw common::run_error(where + ": the prior of rho '" + common::shown_text(f[1]) +
                                "' is not r1,A,rho within their ranges");
      }
      o.rho_priors[f.size() == 3 ? f[2] : std::string()] = *prior;
    } else if (key == "hours") {
      need(4);
      // Rebuilt as text in the form of a param group: the fields 0, 18 and 6 become "hour1 = 0,
      // hour2 = 18, hour_step = 6".
      earlier_keys += "hour1 = " + f[1] + ", hour2 = " + f[2] + ", hour_step = " + f[3] + "\n";
    } else if (key == "window") {
      need(5);
      earlier_keys += "year1 = " + f[1] + ", month1 = " + f[2] + ", year2 = " + f[3] + ", month2 = " + f[4] + "\n";
    } else {
      need(2);
      const std::string& value = f[1];
      if (key == "samples")
        o.samples = common::number_of<siteboot::sample_count>(value, where);
      else if (key == "null")
        o.null = null_of(value, where);
      else if (key == "seed")
        o.seed = common::number_of<std::uint64_t>(value, where);
      else if (key == "year_correlation")
        o.year_correlation = common::number_of<double>(value, where);
      else if (key == "nbins_p")
        o.nbins_p = common::number_of<std::int32_t>(value, where);
      else if (key == "fdr")  // a plan written before has none: bh
        o.fdr_by = value == "by";
      else if (key == "per_task")
        o.per_task = common::number_of<std::int32_t>(value, where);
      else if (key == "charts")
        o.charts = common::split_list(value, ',');
      else if (key == "grads_out" || key == "l_round_hour")  // written 1 or 0
        earlier_keys += key + " = " + (value == "1" ? ".true." : ".false.") + "\n";
      else if (key == "miss")
        earlier_keys += key + " = " + value + "\n";
      else
        throw common::run_error(where + ": unknown entry '" + common::shown_text(key) + "'");
    }
  }
  if (!earlier_keys.empty()) {
    // The collected keys are wrapped as a group named param, so that the same group reader can
    // parse them.
    std::istringstream group("&param\n" + earlier_keys + "/\n");
    try {
      auto keys = sitebins::parameter_keys(plan.station_keys);
      common::read_param_group(group, keys);
    } catch (const common::run_error& problem) {
      throw common::run_error(path.string() + ": the template: " + problem.what());
    }
  }
  if (!template_group.empty()) {
    std::istringstream group(template_group);
    try {
      // Assigns the whole set of keys, so where a plan holds template entries they replace
      // whatever the earlier keys set above.
      plan.station_keys = sitebins::read_parameters(group);
    } catch (const common::run_error& problem) {
      throw common::run_error(path.string() + ": the template: " + problem.what());
    }
  }
  // task_count and task_stations convert per_task to an unsigned size and divide or multiply by
  // it: 0 would divide by zero, and a negative value would become a huge one.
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
          {"window", s.window},
          {"group", s.group}};
}

// A fixed value takes precedence over priors. The two wordings without a number can only describe
// the earlier plan, as plan_differences calls this only when the new options hold a fixed value.
std::string rho_text(const run_options& o) {
  if (o.year_correlation) return siteboot::year_correlation_text(*o.year_correlation);
  return o.rho_priors.empty() ? "each station its own" : "each station its own shrunk toward its group's prior";
}

}  // namespace

// Returns an empty list when nothing compared here differs. The options per_task, charts and the
// command line are not compared, so a change in them alone gives no message.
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
  if (n.year_correlation) option("--year-correlation", rho_text(b), rho_text(n));
  option("--nbins-p", std::to_string(b.nbins_p), std::to_string(n.nbins_p));
  option("--fdr", b.fdr_by ? "by" : "bh", n.fdr_by ? "by" : "bh");
  // Compared as the text sitebins writes for each, so one message covers any number of differing
  // keys.
  if (sitebins::write_parameters(before.station_keys) != sitebins::write_parameters(now.station_keys))
    found.push_back("another template (its param group differs from the run's)");

  // Holds the run's stations not yet matched by code. Each match is erased below, so what remains
  // at the end is the stations left out.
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
  // Goes through the run's own list rather than the map, so that the messages keep the order of
  // the plan instead of the sorted order of the codes.
  for (const station_entry& s : before.stations) {
    if (earlier.count(s.code) != 0) found.push_back("station " + s.code + " left out");
  }
  return found;
}

// Division rounded up: 10 stations at 4 per task give (10 + 3) / 4 = 3 tasks, and no stations give
// 0.
std::size_t task_count(const run_plan& plan) {
  const auto k = static_cast<std::size_t>(plan.options.per_task);
  return (plan.stations.size() + k - 1) / k;
}

// The first station of the task and one past its last, both held to the number of stations. With
// 10 stations at 4 per task, index 2 gives 8 and 10; index 3 gives 10 and 10, an empty range.
station_range task_stations(const run_plan& plan, std::size_t index) {
  const auto k = static_cast<std::size_t>(plan.options.per_task);
  const std::size_t first = std::min(index * k, plan.stations.size());
  return {first, std::min(first + k, plan.stations.size())};
}

// Neither the station's place in the list nor per_task enters, so adding stations or dividing them
// differently leaves the seeds of the others unchanged. Any change to this arithmetic changes the
// seeds that an existing plan leads to.
std::uint64_t station_seed(std::uint64_t network_seed, const std::string& code) {
  // FNV-1a over the code, then one splitmix64 round over seed and hash, so
  // that near seeds and near codes give unrelated streams.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : code) {
    // Without the cast, a byte above 127 would be sign-extended where char is signed, and the same
    // code would give different seeds on different platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // Setting the lowest bit makes the multiplier odd, so the amount added to the network seed is
  // never zero. Unsigned arithmetic wraps modulo 2^64, which the mixing relies on.
  std::uint64_t z = network_seed + 0x9e3779b97f4a7c15ull * (hash | 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace sitenet
