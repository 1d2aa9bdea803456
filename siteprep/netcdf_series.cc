#include "siteprep/netcdf_series.h"

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <cmath>
#include <map>

#include "common/run_error.h"
#include "common/station.h"
#include "siteprep/csv_reader.h"
#include "siteprep/iso_time.h"

namespace siteprep {
namespace {

// An open file, closed when the reader ends.
class netcdf_file {
 public:
  explicit netcdf_file(const std::filesystem::path& path) : name_(path.string()) {
    check(nc_open(name_.c_str(), NC_NOWRITE, &id_), "open");
  }
  ~netcdf_file() { nc_close(id_); }
  netcdf_file(const netcdf_file&) = delete;
  netcdf_file& operator=(const netcdf_file&) = delete;

  int id() const { return id_; }
  const std::string& name() const { return name_; }

  void check(int status, const std::string& action) const {
    if (status != NC_NOERR) throw common::run_error("cannot " + action + " '" + name_ + "': " + nc_strerror(status));
  }

  [[noreturn]] void refuse(const std::string& problem) const { throw common::run_error(name_ + ": " + problem); }

  // A text attribute (NC_CHAR or NC_STRING); none when the variable has no such attribute.
  std::optional<std::string> text_attribute(int var, const char* attribute) const {
    nc_type type = 0;
    std::size_t length = 0;
    if (nc_inq_att(id_, var, attribute, &type, &length) != NC_NOERR) return std::nullopt;
    if (type == NC_CHAR) {
      std::string text(length, '\0');
      check(nc_get_att_text(id_, var, attribute, text.data()), std::string("read the attribute ") + attribute + " of");
      while (!text.empty() && text.back() == '\0') text.pop_back();
      return text;
    }
    if (type == NC_STRING && length == 1) {
      char* value = nullptr;
      check(nc_get_att_string(id_, var, attribute, &value), std::string("read the attribute ") + attribute + " of");
      std::string text = value ? value : "";
      nc_free_string(1, &value);
      return text;
    }
    return std::nullopt;
  }

  // A numeric attribute's values; empty when there is none.
  std::vector<double> number_attribute(int var, const char* attribute) const {
    nc_type type = 0;
    std::size_t length = 0;
    if (nc_inq_att(id_, var, attribute, &type, &length) != NC_NOERR || type == NC_CHAR || type == NC_STRING) return {};
    std::vector<double> values(length);
    check(nc_get_att_double(id_, var, attribute, values.data()), std::string("read the attribute ") + attribute + " of");
    return values;
  }

  std::string variable_name(int var) const {
    char name[NC_MAX_NAME + 1] = {};
    check(nc_inq_varname(id_, var, name), "read a variable name of");
    return name;
  }

  std::vector<int> dimensions(int var) const {
    int count = 0;
    check(nc_inq_varndims(id_, var, &count), "read the dimensions of");
    std::vector<int> dims(static_cast<std::size_t>(count));
    check(nc_inq_vardimid(id_, var, dims.data()), "read the dimensions of");
    return dims;
  }

  std::size_t dimension_length(int dim) const {
    std::size_t length = 0;
    check(nc_inq_dimlen(id_, dim, &length), "read a dimension of");
    return length;
  }

  int variable_count() const {
    int count = 0;
    check(nc_inq_nvars(id_, &count), "read the variables of");
    return count;
  }

  std::vector<double> doubles(int var) const {
    std::size_t size = 1;
    for (const int dim : dimensions(var)) size *= dimension_length(dim);
    std::vector<double> values(size);
    check(nc_get_var_double(id_, var, values.data()), "read the variable " + variable_name(var) + " of");
    return values;
  }

 private:
  std::string name_;
  int id_ = -1;
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// The station identifiers: strings, characters (station × length) or integers.
std::vector<std::string> station_identifiers(const netcdf_file& nc, int var) {
  nc_type type = 0;
  nc.check(nc_inq_vartype(nc.id(), var, &type), "read the type of the station identifiers of");
  const std::vector<int> dims = nc.dimensions(var);
  std::vector<std::string> ids;
  if (type == NC_STRING) {
    const std::size_t n = dims.empty() ? 1 : nc.dimension_length(dims[0]);
    std::vector<char*> values(n, nullptr);
    nc.check(nc_get_var_string(nc.id(), var, values.data()), "read the station identifiers of");
    for (char* v : values) ids.emplace_back(trim(v ? v : ""));
    nc_free_string(n, values.data());
  } else if (type == NC_CHAR) {
    const std::size_t n = dims.size() < 2 ? 1 : nc.dimension_length(dims[0]);
    const std::size_t length = dims.empty() ? 1 : nc.dimension_length(dims.back());
    std::string text(n * length, '\0');
    nc.check(nc_get_var_text(nc.id(), var, text.data()), "read the station identifiers of");
    for (std::size_t i = 0; i < n; ++i) {
      std::string id = text.substr(i * length, length);
      id = id.substr(0, id.find('\0'));
      ids.emplace_back(trim(id));
    }
  } else {
    for (const double v : nc.doubles(var)) ids.push_back(std::to_string(static_cast<long long>(v)));
  }
  return ids;
}

}  // namespace

std::optional<time_units> read_time_units(const std::string& units) {
  const std::size_t since = units.find(" since ");
  if (since == std::string::npos) return std::nullopt;
  const std::string unit = lower(std::string(trim(units.substr(0, since))));
  time_units result;
  if (unit == "seconds" || unit == "second" || unit == "secs" || unit == "sec" || unit == "s") {
    result.unit_seconds = 1.0;
  } else if (unit == "minutes" || unit == "minute" || unit == "mins" || unit == "min") {
    result.unit_seconds = 60.0;
  } else if (unit == "hours" || unit == "hour" || unit == "hrs" || unit == "hr" || unit == "h") {
    result.unit_seconds = 3600.0;
  } else if (unit == "days" || unit == "day" || unit == "d") {
    result.unit_seconds = 86400.0;
  } else {
    return std::nullopt;
  }
  // The reference: Y-M-D, then optionally h:m:s (a fraction of seconds) and a
  // zone; CDO and others write it without leading zeros ("1970-1-1 0:0:0").
  const std::string text(trim(units.substr(since + 7)));
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, zone_hour = 0, zone_minute = 0;
  double second = 0.0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d%n", &year, &month, &day, &used) != 3) return std::nullopt;
  std::string rest = text.substr(static_cast<std::size_t>(used));
  if (!rest.empty() && (rest[0] == 'T' || rest[0] == ' ')) {
    int n = 0;
    if (std::sscanf(rest.c_str() + 1, "%d:%d%n", &hour, &minute, &n) == 2) {
      rest = rest.substr(static_cast<std::size_t>(n) + 1);
      if (!rest.empty() && rest[0] == ':') {
        int m = 0;
        if (std::sscanf(rest.c_str() + 1, "%lf%n", &second, &m) != 1) return std::nullopt;
        rest = rest.substr(static_cast<std::size_t>(m) + 1);
      }
    }
  }
  rest = std::string(trim(rest));
  int zone_sign = 1;
  if (rest == "Z" || rest == "UTC" || rest.empty()) {
  } else if (rest[0] == '+' || rest[0] == '-') {
    zone_sign = rest[0] == '-' ? -1 : 1;
    if (std::sscanf(rest.c_str() + 1, "%d:%d", &zone_hour, &zone_minute) < 1) return std::nullopt;
    if (rest.find(':') == std::string::npos && rest.size() == 5) {
      zone_minute = zone_hour % 100;
      zone_hour /= 100;
    }
  } else {
    return std::nullopt;
  }
  if (!is_valid_date_hour({year, month, day, hour}) || minute < 0 || minute > 59 || second < 0 || second >= 61) {
    return std::nullopt;
  }
  result.reference_seconds = static_cast<double>(days_from_civil(year, month, day)) * 86400.0 + hour * 3600.0 +
                             minute * 60.0 + second - zone_sign * (zone_hour * 3600.0 + zone_minute * 60.0);
  return result;
}

namespace {

struct layout {
  int data = -1, time = -1, ids = -1, lon = -1, lat = -1;
  int count = -1;  // contiguous ragged array: the count variable
};

int find_variable(const netcdf_file& nc, const std::string& name) {
  int var = -1;
  if (nc_inq_varid(nc.id(), name.c_str(), &var) == NC_NOERR) return var;
  std::string names;
  for (int v = 0; v < nc.variable_count(); ++v) names += (names.empty() ? "" : ", ") + nc.variable_name(v);
  nc.refuse("no variable '" + name + "' (--variable); the variables are " + names);
}

// The variable whose attribute `attribute` is `value` (any case); -1 when none.
int variable_with(const netcdf_file& nc, const char* attribute, const std::string& value) {
  for (int v = 0; v < nc.variable_count(); ++v) {
    const std::optional<std::string> text = nc.text_attribute(v, attribute);
    if (text && lower(*text) == value) return v;
  }
  return -1;
}

layout find_layout(const netcdf_file& nc, const std::string& variable) {
  const std::optional<std::string> feature = nc.text_attribute(NC_GLOBAL, "featureType");
  if (!feature) nc.refuse("no global attribute featureType; siteprep reads CF station files of featureType timeSeries");
  if (lower(*feature) != "timeseries") {
    nc.refuse("the featureType is '" + *feature + "'; siteprep reads CF station files of featureType timeSeries");
  }
  layout l;
  l.data = find_variable(nc, variable);
  for (int v = 0; v < nc.variable_count(); ++v) {
    if (nc.text_attribute(v, "instance_dimension")) {
      nc.refuse("the variable " + nc.variable_name(v) +
                " makes an indexed ragged array, which siteprep does not read; write the file as a contiguous "
                "ragged array or as station × time arrays");
    }
    if (nc.text_attribute(v, "sample_dimension")) l.count = v;
  }
  l.ids = variable_with(nc, "cf_role", "timeseries_id");
  if (l.ids < 0) nc.refuse("no variable with cf_role = \"timeseries_id\" names the stations");
  // Longitude and latitude by their standard names, else by their units or names.
  for (const auto& [target, standard_name, units, names] :
       {std::tuple{&l.lon, "longitude", "degrees_east", std::array{"lon", "longitude"}},
        {&l.lat, "latitude", "degrees_north", std::array{"lat", "latitude"}}}) {
    *target = variable_with(nc, "standard_name", standard_name);
    if (*target < 0) *target = variable_with(nc, "units", units);
    for (const char* name : names) {
      if (*target < 0 && nc_inq_varid(nc.id(), name, target) != NC_NOERR) *target = -1;
    }
  }
  l.time = variable_with(nc, "standard_name", "time");
  if (l.time < 0) l.time = variable_with(nc, "axis", "t");
  if (l.time < 0 && nc_inq_varid(nc.id(), "time", &l.time) != NC_NOERR) {
    nc.refuse("no time variable (standard_name = \"time\")");
  }
  return l;
}

// Hours from 1970 of each time value; none for a fill value.
std::vector<std::optional<std::int64_t>> read_times(const netcdf_file& nc, int var) {
  const std::string name = nc.variable_name(var);
  const std::optional<std::string> units = nc.text_attribute(var, "units");
  const std::optional<time_units> parsed = units ? read_time_units(*units) : std::nullopt;
  if (!parsed) {
    nc.refuse("the time variable " + name + " has the units '" + units.value_or("") +
              "', not '<seconds|minutes|hours|days> since <date>'");
  }
  const std::string calendar = lower(nc.text_attribute(var, "calendar").value_or("standard"));
  if (calendar != "standard" && calendar != "gregorian" && calendar != "proleptic_gregorian") {
    nc.refuse("the time variable " + name + " has the calendar '" + calendar +
              "'; siteprep reads the calendars standard, gregorian and proleptic_gregorian");
  }
  const std::vector<double> fill = nc.number_attribute(var, "_FillValue");
  std::vector<std::optional<std::int64_t>> hours;
  for (const double v : nc.doubles(var)) {
    if (std::isnan(v) || (!fill.empty() && v == fill[0]) || std::fabs(v) > 1e15) {
      hours.emplace_back();
      continue;
    }
    const double seconds = std::round(v * parsed->unit_seconds + parsed->reference_seconds);
    // The years 1 to 9999, as the series files write them.
    if (!(seconds >= -62135596800.0 && seconds < 253402300800.0)) {
      nc.refuse("the time " + std::to_string(v) + " " + *units + " of " + name + " lies outside the years 1 to 9999");
    }
    if (std::fmod(seconds, 3600.0) != 0.0) {
      nc.refuse("the time " + std::to_string(v) + " " + *units + " of " + name +
                " is not on a whole hour of UTC (a series holds one value per hour)");
    }
    hours.emplace_back(static_cast<std::int64_t>(std::floor(seconds / 3600.0)));
  }
  return hours;
}

// The decoded values: fill and missing values become NaN; packed values are
// unpacked with scale_factor and add_offset.
std::vector<double> read_values(const netcdf_file& nc, int var) {
  std::vector<double> values = nc.doubles(var);
  std::vector<double> missing = nc.number_attribute(var, "_FillValue");
  const std::vector<double> missing_value = nc.number_attribute(var, "missing_value");
  missing.insert(missing.end(), missing_value.begin(), missing_value.end());
  const std::vector<double> scale = nc.number_attribute(var, "scale_factor");
  const std::vector<double> offset = nc.number_attribute(var, "add_offset");
  for (double& v : values) {
    if (std::isnan(v) || std::find(missing.begin(), missing.end(), v) != missing.end()) {
      v = NAN;
      continue;
    }
    if (!scale.empty()) v *= scale[0];
    if (!offset.empty()) v += offset[0];
  }
  return values;
}

// The station of each identifier, from META.tsv or from the identifier as a code.
station_meta station_of(const netcdf_file& nc, const std::string& id, double lon, double lat,
                        const std::optional<std::vector<station_meta>>& meta, const std::filesystem::path& meta_file) {
  if (meta) {
    const auto found = std::find_if(meta->begin(), meta->end(), [&](const station_meta& m) { return m.name == id; });
    if (found == meta->end()) nc.refuse("the station '" + id + "' is not in " + meta_file.string());
    if (!std::isnan(lon) && !std::isnan(lat)) {
      const double east = std::fmod(std::fabs(static_cast<double>(found->lon) - lon), 360.0);
      if (std::min(east, 360.0 - east) > 0.01 || std::fabs(static_cast<double>(found->lat) - lat) > 0.01) {
        nc.refuse("the station '" + id + "' lies at lon " + float_text(static_cast<float>(lon)) + ", lat " +
                  float_text(static_cast<float>(lat)) + " in the file but at lon " + float_text(found->lon) +
                  ", lat " + float_text(found->lat) + " in " + meta_file.string() + " (more than 0.01° apart)");
      }
    }
    return *found;
  }
  const std::optional<bool> kind = common::station_code_kind(id);
  if (!kind) {
    nc.refuse("the station identifier '" + id +
              "' is not a station code (digits, or three characters); give --meta to give it a code");
  }
  if (std::isnan(lon) || std::isnan(lat)) nc.refuse("no longitude and latitude of the station '" + id + "'");
  station_meta s;
  s.name = id;
  s.code = id;
  s.code_in_char = *kind;
  s.lon = static_cast<float>(lon);
  s.lat = static_cast<float>(lat);
  return s;
}

}  // namespace

std::vector<station_series> read_netcdf_series(const std::filesystem::path& file, const std::string& variable,
                                               const std::optional<std::vector<station_meta>>& meta,
                                               const std::filesystem::path& meta_file) {
  const netcdf_file nc(file);
  const layout l = find_layout(nc, variable);
  const std::vector<std::string> ids = station_identifiers(nc, l.ids);
  const std::size_t n_stations = ids.size();
  const auto per_station = [&](int var) {
    std::vector<double> values = var < 0 ? std::vector<double>() : nc.doubles(var);
    if (values.size() == 1 && n_stations > 1) values.assign(n_stations, values[0]);
    values.resize(n_stations, NAN);
    return values;
  };
  const std::vector<double> lon = per_station(l.lon);
  const std::vector<double> lat = per_station(l.lat);
  const std::vector<std::optional<std::int64_t>> times = read_times(nc, l.time);
  const std::vector<double> values = read_values(nc, l.data);

  std::vector<station_series> stations;
  std::map<std::string, std::size_t> seen;
  for (std::size_t s = 0; s < n_stations; ++s) {
    if (!seen.emplace(ids[s], s).second) nc.refuse("the station identifier '" + ids[s] + "' is given twice");
    stations.push_back({station_of(nc, ids[s], lon[s], lat[s], meta, meta_file), {}, 0, std::nullopt});
  }
  std::map<std::string, std::string> name_of_code;
  for (const station_series& s : stations) {
    const auto [other, inserted] = name_of_code.emplace(s.station.code, s.station.name);
    if (!inserted) {
      nc.refuse("the stations '" + other->second + "' and '" + s.station.name + "' have the same code " +
                s.station.code);
    }
  }
  const auto add = [&](std::size_t station, std::size_t value, std::size_t time) {
    if (!times[time]) return;
    const double v = values[value];
    if (std::isnan(v)) {
      ++stations[station].missing_skipped;
      return;
    }
    stations[station].values.push_back({*times[time], v, {}});
  };

  const std::vector<int> data_dims = nc.dimensions(l.data);
  const std::vector<int> time_dims = nc.dimensions(l.time);
  if (l.count >= 0) {
    // Contiguous ragged array: the stations' observations one after another.
    const std::vector<double> counts = nc.doubles(l.count);
    if (counts.size() != n_stations || data_dims.size() != 1 || values.size() != times.size()) {
      nc.refuse("the contiguous ragged array of " + variable + " does not match its count variable " +
                nc.variable_name(l.count));
    }
    std::size_t at = 0;
    for (std::size_t s = 0; s < n_stations; ++s) {
      if (!(counts[s] >= 0 && counts[s] <= static_cast<double>(values.size() - at))) {
        nc.refuse("the counts of " + nc.variable_name(l.count) + " exceed the observations of " + variable);
      }
      const auto n = static_cast<std::size_t>(counts[s]);
      for (std::size_t i = at; i < at + n; ++i) add(s, i, i);
      at += n;
    }
  } else if (data_dims.size() == 2 && time_dims.size() == 1 && time_dims[0] == data_dims[1]) {
    // Orthogonal multidimensional array: one time axis for all stations.
    const std::size_t n_times = times.size();
    if (nc.dimension_length(data_dims[0]) != n_stations) {
      nc.refuse("the first dimension of " + variable + " is not the stations' dimension");
    }
    for (std::size_t s = 0; s < n_stations; ++s) {
      for (std::size_t t = 0; t < n_times; ++t) add(s, s * n_times + t, t);
    }
  } else if (data_dims.size() == 2 && time_dims.size() == 1 && time_dims[0] == data_dims[0]) {
    // The same, written time × station.
    if (nc.dimension_length(data_dims[1]) != n_stations) {
      nc.refuse("the second dimension of " + variable + " is not the stations' dimension");
    }
    for (std::size_t t = 0; t < times.size(); ++t) {
      for (std::size_t s = 0; s < n_stations; ++s) add(s, t * n_stations + s, t);
    }
  } else if (data_dims.size() == 2 && time_dims == data_dims) {
    // Incomplete multidimensional array: each station its own times.
    if (nc.dimension_length(data_dims[0]) != n_stations) {
      nc.refuse("the first dimension of " + variable + " is not the stations' dimension");
    }
    for (std::size_t i = 0; i < values.size(); ++i) add(i / nc.dimension_length(data_dims[1]), i, i);
  } else if (data_dims.size() == 1 && time_dims.size() == 1 && data_dims == time_dims && n_stations == 1) {
    // A single station.
    for (std::size_t t = 0; t < times.size(); ++t) add(0, t, t);
  } else {
    nc.refuse("the variable " + variable +
              " is neither station × time, nor a contiguous ragged array, nor one station's time series");
  }
  for (station_series& s : stations) sort_by_time(s);
  return stations;
}

}  // namespace siteprep
