/*
 * Writes the network's results into one NetCDF file over stations, hours and rank bins.
 * define_file declares the dimensions, variables and attributes and hands back the variable ids;
 * write_values then lays the station rows out as flat arrays and writes them through those ids.
 * Failed NetCDF calls throw through the writer's check, so the file takes its final name only
 * after everything was written and closed without an error. In the float variables a missing value
 * is stored as the miss value of the settings.
 */
#include "sitenet/outputs/network_file.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/joined.h"
#include "common/run_error.h"
#include "common/whole_file.h"

namespace sitenet::outputs {
namespace {

// An open NetCDF file, made under the file's temporary name, that stops the
// write with a message naming the file at the first call that fails, and is
// closed on the way out.
class netcdf_writer {
 public:
  // NC_CLASSIC_MODEL keeps the HDF5-based file to the classic data model, which has no string
  // type; that is why texts are stored as character arrays. NC_CLOBBER overwrites a leftover
  // temporary file. If creation fails, the constructor throws and the destructor does not run.
  explicit netcdf_writer(const common::pending_file& file) : path_(file.path()) {
    check(nc_create(file.temporary().c_str(), NC_CLOBBER | NC_NETCDF4 | NC_CLASSIC_MODEL, &id_), "create");
  }
  // Closes the file only when an exception came before close(). The status is dropped, since
  // throwing from a destructor while another exception is under way would end the program.
  ~netcdf_writer() {
    if (id_ >= 0) nc_close(id_);
  }
  // A copy would close the same id a second time.
  netcdf_writer(const netcdf_writer&) = delete;
  netcdf_writer& operator=(const netcdf_writer&) = delete;

  int id() const { return id_; }

  // The action must read well before "NetCDF file": "define dimension hour of" becomes "cannot
  // define dimension hour of NetCDF file '...'". The message names the final path, not the
  // temporary one.
  void check(int status, std::string_view action) const {
    if (status != NC_NOERR) {
      throw common::run_error("cannot " + std::string(action) + " NetCDF file '" + path_.string() +
                               "': " + nc_strerror(status));
    }
  }

  // NetCDF takes length 0 as NC_UNLIMITED, so a network without stations gets an unlimited station
  // dimension that holds no records.
  int dimension(const char* name, std::size_t length) {
    int dim = -1;
    check(nc_def_dim(id_, name, length, &dim), std::string("define dimension ") + name + " of");
    return dim;
  }

  // The order of dims sets the layout of the data: the last one varies fastest, which write_values
  // relies on when it computes its indexes.
  int variable(const char* name, nc_type type, std::vector<int> dims) {
    int var = -1;
    check(nc_def_var(id_, name, type, static_cast<int>(dims.size()), dims.data(), &var),
          std::string("define variable ") + name + " of");
    return var;
  }

  void text(int var, const char* name, std::string_view value) {
    check(nc_put_att_text(id_, var, name, value.size(), value.data()), std::string("write attribute ") + name + " to");
  }

  void ints(int var, const char* name, const std::vector<std::int32_t>& values) {
    check(nc_put_att_int(id_, var, name, NC_INT, values.size(), values.data()),
          std::string("write attribute ") + name + " to");
  }

  // NetCDF wants _FillValue in the variable's own type, so this suits only NC_FLOAT variables; the
  // byte variables set theirs with nc_put_att_schar.
  void fill(int var, float miss) {
    check(nc_put_att_float(id_, var, "_FillValue", NC_FLOAT, 1, &miss), "write attribute _FillValue to");
  }

  // Must be called before the file is committed, because buffered data may be written only at this
  // point and the status tells whether that worked. The id is cleared first so that the destructor
  // does not close the file again when check throws.
  void close() {
    const int id = id_;
    id_ = -1;
    check(nc_close(id), "write");
  }

 private:
  std::filesystem::path path_;
  int id_ = -1;
};

// Pads the month to two digits: 1991 and 3 give "1991-03".
std::string date_text(std::int32_t year, std::int32_t month) {
  return std::to_string(year) + "-" + (month < 10 ? "0" : "") + std::to_string(month);
}

// Codes separated by single blanks, in the order of network.failed.
std::string failed_codes(const network_results& network) {
  return common::joined(network.failed, " ", [](const auto& f) -> const std::string& { return f.code; });
}

// tail_estimate uses all three values, grid_not_calibrated only the first two.
const signed char flag_values[3] = {0, 1, 2};  // by common::p_value_source
// Lies outside the values of both flags that use it, 0 to 2 and 0 to 4, so it can mark a missing
// one.
const signed char no_flag = -1;
// By siteboot::year_correlation_source, in its order.
const signed char rho_flag_values[5] = {0, 1, 2, 3, 4};

// Ids that define_file sets and write_values reads. A field that is never set keeps 0, which is
// itself a valid id, that of the first variable defined, so a forgotten assignment would send the
// data to the wrong variable.
struct variable_ids {
  int station, hour, rank, lon, lat, code, name, null_used, null_fallback, tied_share, year_correlation;
  int year_correlation_source, count, msd, p_value, frequency;
  int p_value_used, tail_estimate, q_value, any_hour;
  int grid_not_calibrated;
};

// The longest of the stations' texts, at least 1: the length of their
// character dimension.
template <class Text>
std::size_t text_length(const network_results& network, Text text) {
  // The minimum of 1 matters when there are no stations or all texts are empty: a length of 0
  // would define an unlimited dimension. Lengths count bytes, so a UTF-8 letter may take more than
  // one.
  std::size_t length = 1;
  for (const station_row& s : network.stations) length = std::max(length, text(s).size());
  return length;
}

// These accessors let text_length and padded_texts serve all four texts. A variable's dimension
// and its data must use the same accessor, or their lengths would differ.
const std::string& code_of(const station_row& s) { return s.code; }
const std::string& name_of(const station_row& s) { return s.name; }
const std::string& null_of(const station_row& s) { return s.null_used; }
const std::string& fallback_of(const station_row& s) { return s.null_fallback; }

// The stations' texts, each padded with NULs to the length of the dimension.
template <class Text>
std::vector<char> padded_texts(const network_results& network, Text text) {
  // Computed again from the same rows, so it equals the defined dimension as long as the network
  // does not change in between. Codes "12" and "1234" give length 4: the first fills bytes 0 and 1
  // and leaves two NULs, the second starts at byte 4. The longest text has no closing NUL.
  const std::size_t length = text_length(network, text);
  std::vector<char> out(network.stations.size() * length, '\0');
  for (std::size_t s = 0; s < network.stations.size(); ++s) {
    const std::string& t = text(network.stations[s]);
    std::copy(t.begin(), t.end(), out.begin() + static_cast<std::ptrdiff_t>(s * length));
  }
  return out;
}

// Makes the whole structure of the file before any data. A new variable needs a field in
// variable_ids, its definition here before nc_enddef, and a write in write_values.
variable_ids define_file(netcdf_writer& nc, const network_settings& settings, const network_results& network) {
  const int station = nc.dimension("station", network.stations.size());
  const int hour = nc.dimension("hour", network.hours.size());
  const int rank = nc.dimension("rank", common::n_bins);
  // Each text variable has a length dimension of its own, so that a long station name does not
  // widen the codes.
  const int code_dim = nc.dimension("code_length", text_length(network, code_of));
  const int name_dim = nc.dimension("name_length", text_length(network, name_of));
  const int null_dim = nc.dimension("null_length", text_length(network, null_of));
  const int fallback_dim = nc.dimension("null_fallback_length", text_length(network, fallback_of));

  variable_ids v{};
  // GrADS opens the file with sdfopen when every dimension has a coordinate it
  // recognises: the stations as its ensemble, the hours as Y and the rank
  // bins as X, so that "set e 2", "set y 1" and "d p_value" read a value.
  v.station = nc.variable("station", NC_INT, {station});
  nc.text(v.station, "long_name", "station number in this file");
  nc.text(v.station, "grads_dim", "e");
  v.hour = nc.variable("hour", NC_INT, {hour});
  nc.text(v.hour, "long_name", "hour of the day (UTC); 24: all hours of the set pooled");
  nc.text(v.hour, "axis", "Y");
  v.rank = nc.variable("rank", NC_INT, {rank});
  nc.text(v.rank, "long_name", "rank bin: 1 below the 1st quantile, 100 above the 99th");
  nc.text(v.rank, "axis", "X");

  v.lon = nc.variable("lon", NC_FLOAT, {station});
  nc.text(v.lon, "standard_name", "longitude");
  nc.text(v.lon, "long_name", "station longitude");
  nc.text(v.lon, "units", "degrees_east");
  nc.fill(v.lon, settings.miss);
  v.lat = nc.variable("lat", NC_FLOAT, {station});
  nc.text(v.lat, "standard_name", "latitude");
  nc.text(v.lat, "long_name", "station latitude");
  nc.text(v.lat, "units", "degrees_north");
  nc.fill(v.lat, settings.miss);
  v.code = nc.variable("station_code", NC_CHAR, {station, code_dim});
  nc.text(v.code, "long_name", "station code");
  nc.text(v.code, "_Encoding", "utf-8");  // xarray decodes the codes as texts
  v.name = nc.variable("station_name", NC_CHAR, {station, name_dim});
  nc.text(v.name, "long_name", "station name from the station table; empty where it has none");
  nc.text(v.name, "_Encoding", "utf-8");
  v.null_used = nc.variable("null_used", NC_CHAR, {station, null_dim});
  nc.text(v.null_used, "long_name",
          "null model of the station's bootstrap samples, after any fallback (ar1-year to ar1 with too few years); "
          "empty where siteboot left no facts file");
  nc.text(v.null_used, "_Encoding", "utf-8");
  v.null_fallback = nc.variable("null_fallback", NC_CHAR, {station, fallback_dim});
  nc.text(v.null_fallback, "long_name",
          "why null_used is not the null model asked for (e.g. \"2 years: too few for yearly offsets, ar1-year "
          "needs at least 3\"); empty where it is, or where siteboot did not say");
  nc.text(v.null_fallback, "_Encoding", "utf-8");

  v.tied_share = nc.variable("tied_share", NC_FLOAT, {station});
  nc.text(v.tied_share, "long_name", "share of the station's values equal to one of their quantiles (ties)");
  nc.text(v.tied_share, "units", "1");
  nc.fill(v.tied_share, settings.miss);

  // Each station's own rho: under a network's prior it differs from station
  // to station.
  v.year_correlation = nc.variable("year_correlation", NC_FLOAT, {station});
  nc.text(v.year_correlation, "long_name",
          "ar1-year: correlation rho of the station's yearly offsets from one year to the next, as its samples were "
          "drawn; missing under the other nulls and where siteboot's facts do not say");
  nc.text(v.year_correlation, "units", "1");
  nc.fill(v.year_correlation, settings.miss);
  v.year_correlation_source = nc.variable("year_correlation_source", NC_BYTE, {station});
  nc.text(v.year_correlation_source, "long_name",
          "where year_correlation came from: given to every station, the station's own estimate (30 years or "
          "more), 0 for too few years, the station's own shrunk toward the network's prior, the network's");
  // The length 5 must match both the array and the number of words in flag_meanings, which readers
  // pair by position: value 3 is "shrunk".
  nc.check(nc_put_att_schar(nc.id(), v.year_correlation_source, "flag_values", NC_BYTE, 5, rho_flag_values),
           "write attribute flag_values to");
  nc.text(v.year_correlation_source, "flag_meanings", "given own too_few_years shrunk network");
  nc.check(nc_put_att_schar(nc.id(), v.year_correlation_source, "_FillValue", NC_BYTE, 1, &no_flag),
           "write attribute _FillValue to");
  // Has no fill value, because write_values gives each station 0 or 1.
  v.grid_not_calibrated = nc.variable("grid_not_calibrated", NC_BYTE, {station});
  nc.text(v.grid_not_calibrated, "long_name",
          "1: quantiles on the data's grid: not calibrated (runs of equal quantiles on the grid of the station's "
          "rounded values that stay put through the year, so that no null gives a trustworthy p-value); 0 otherwise");
  // Length 2 takes just 0 and 1 from the shared array, to match the two meanings below.
  nc.check(nc_put_att_schar(nc.id(), v.grid_not_calibrated, "flag_values", NC_BYTE, 2, flag_values),
           "write attribute flag_values to");
  nc.text(v.grid_not_calibrated, "flag_meanings", "calibrated not_calibrated");

  // The CF convention's way to tie position and code to the data: the variables that carry this
  // attribute are indexed by station number, which by itself says nothing about the place.
  const char* coordinates = "lon lat station_code";
  // No fill value: xarray would turn the counts into floats to mark what is
  // never missing. GrADS warns that it finds none.
  v.count = nc.variable("count", NC_INT, {station, hour});
  nc.text(v.count, "long_name", "number of values counted");
  nc.text(v.count, "units", "1");
  nc.text(v.count, "coordinates", coordinates);
  v.msd = nc.variable("msd", NC_FLOAT, {station, hour});
  nc.text(v.msd, "long_name", "mean squared deviation of the rank histogram from a flat one");
  nc.text(v.msd, "units", "1");
  nc.fill(v.msd, settings.miss);
  nc.text(v.msd, "coordinates", coordinates);
  // This is the plain share, which can be 0; p_value_used below is the one that q_value is made
  // from. With 4 of 999 samples at least the MSD, the share is 4/999 = 0.0040 and the counted
  // estimate 5/1000 = 0.005.
  v.p_value = nc.variable("p_value", NC_FLOAT, {station, hour});
  nc.text(v.p_value, "long_name", "share of bootstrap MSDs at least as large as the MSD");
  nc.text(v.p_value, "units", "1");
  nc.fill(v.p_value, settings.miss);
  nc.text(v.p_value, "coordinates", coordinates);
  v.frequency = nc.variable("frequency", NC_FLOAT, {station, hour, rank});
  nc.text(v.frequency, "long_name", "relative frequency of the values in the rank bin");
  nc.text(v.frequency, "units", "1");
  nc.fill(v.frequency, settings.miss);
  nc.text(v.frequency, "coordinates", coordinates);

  v.p_value_used = nc.variable("p_value_used", NC_FLOAT, {station, hour});
  nc.text(v.p_value_used, "long_name",
          "bootstrap p-value (b+1)/(N+1) of b samples at least the MSD among N, or where b = 0 the tail estimate "
          "(see tail_estimate): the p-value of q_value");
  nc.text(v.p_value_used, "units", "1");
  nc.fill(v.p_value_used, settings.miss);
  nc.text(v.p_value_used, "coordinates", coordinates);
  v.tail_estimate = nc.variable("tail_estimate", NC_BYTE, {station, hour});
  nc.text(v.tail_estimate, "long_name", "how p_value_used was found where no sample reached the MSD");
  nc.check(nc_put_att_schar(nc.id(), v.tail_estimate, "flag_values", NC_BYTE, 3, flag_values),
           "write attribute flag_values to");
  nc.text(v.tail_estimate, "flag_meanings", "counted tail_estimate upper_bound");
  // Needed beside the three flag values because an hour without a p-value has no source either.
  nc.check(nc_put_att_schar(nc.id(), v.tail_estimate, "_FillValue", NC_BYTE, 1, &no_flag),
           "write attribute _FillValue to");
  nc.text(v.tail_estimate, "coordinates", coordinates);
  v.q_value = nc.variable("q_value", NC_FLOAT, {station, hour});
  // The method is named here and again in the global attribute fdr_method. Both come from
  // settings.fdr and must go on agreeing.
  nc.text(v.q_value, "long_name",
          settings.fdr == common::fdr_method::benjamini_yekutieli
              ? "q-value of p_value_used over the stations of the hour (Benjamini-Yekutieli)"
              : "q-value of p_value_used over the stations of the hour (Benjamini-Hochberg)");
  nc.text(v.q_value, "units", "1");
  nc.fill(v.q_value, settings.miss);
  nc.text(v.q_value, "coordinates", coordinates);
  v.any_hour = nc.variable("any_hour_p_value", NC_FLOAT, {station});
  nc.text(v.any_hour, "long_name",
          "p-value that some hour of the set is out of place: the largest MSD scaled by its hour's median "
          "bootstrap MSD");
  nc.text(v.any_hour, "units", "1");
  nc.fill(v.any_hour, settings.miss);

  nc.text(NC_GLOBAL, "Conventions", "CF-1.8");
  nc.text(NC_GLOBAL, "title", "Rank histograms of the stations of a network: counts, MSDs and p-values");
  // Reads like "1991-03 to 2020-12"; the two integer attributes after it give the same window to
  // programs that should not parse text.
  nc.text(NC_GLOBAL, "date_window",
          date_text(settings.year1, settings.month1) + " to " + date_text(settings.year2, settings.month2));
  nc.ints(NC_GLOBAL, "first_year_month", {settings.year1, settings.month1});
  nc.ints(NC_GLOBAL, "last_year_month", {settings.year2, settings.month2});
  nc.ints(NC_GLOBAL, "hour_set", settings.hours);
  nc.text(NC_GLOBAL, "null_model", settings.null_model);  // asked for; null_used says what each station got
  // A given correlation goes before the prior, so the file carries at most one of the two
  // attributes, and neither when the settings hold neither.
  if (settings.year_correlation) {
    nc.check(nc_put_att_double(nc.id(), NC_GLOBAL, "year_correlation", NC_DOUBLE, 1, &*settings.year_correlation),
             "write attribute year_correlation to");
  } else if (const auto ungrouped = settings.year_correlation_priors.find("");
             ungrouped != settings.year_correlation_priors.end()) {
    // r1, A and rho of the prior that each station's own r1 was shrunk toward
    // (of the stations without a group).
    const siteboot::year_correlation_prior& prior = ungrouped->second;
    const double values[3] = {prior.lag_one, prior.between, prior.rho};
    nc.check(nc_put_att_double(nc.id(), NC_GLOBAL, "year_correlation_prior", NC_DOUBLE, 3, values),
             "write attribute year_correlation_prior to");
  }
  // At most siteboot's max_samples: a 32-bit attribute holds it.
  nc.ints(NC_GLOBAL, "bootstrap_samples", {static_cast<std::int32_t>(settings.samples)});
  // Stored as text because the integers of the classic model end at 32 bits, while text keeps all
  // digits of a larger seed.
  nc.text(NC_GLOBAL, "bootstrap_seed", std::to_string(settings.seed));
  nc.text(NC_GLOBAL, "fdr_method",
          settings.fdr == common::fdr_method::benjamini_yekutieli ? "benjamini-yekutieli" : "benjamini-hochberg");
  nc.text(NC_GLOBAL, "failed_stations", failed_codes(network));
  nc.text(NC_GLOBAL, "history", settings.command_line);
  // Ends define mode. In the classic model data can be written only after this, so it must follow
  // the last definition and come before write_values.
  nc.check(nc_enddef(nc.id()), "define");
  return v;
}

// Copies the rows into one array per variable and writes each with a single call. Every row must
// hold an entry for each of the network's hours in hours, p_estimates and q_values, as they are
// indexed without a check.
void write_values(netcdf_writer& nc, const variable_ids& v, const network_results& network, float miss) {
  const std::size_t n = network.stations.size();
  const std::size_t h = network.hours.size();
  std::vector<std::int32_t> numbers(n);
  std::vector<float> lon(n), lat(n), tied(n), rho(n);
  std::vector<signed char> rho_source(n);
  // Station s and hour k, both from 0, lie at s * h + k. With 8 hours, station 2 and hour 3 are at
  // 19, and with 100 bins their frequencies start at 1900.
  std::vector<std::int32_t> count(n * h);
  std::vector<float> msd(n * h), p_value(n * h), frequency(n * h * common::n_bins);
  for (std::size_t s = 0; s < n; ++s) {
    const station_row& row = network.stations[s];
    // Stations are numbered from 1 in the file, in the order of the rows.
    numbers[s] = static_cast<std::int32_t>(s + 1);
    lon[s] = row.lon;
    lat[s] = row.lat;
    // NaN stands for an unknown share in memory, but readers of the file look for the fill value,
    // so it is replaced.
    tied[s] = std::isnan(row.tied_share) ? miss : static_cast<float>(row.tied_share);
    // The value and its source hang on the same optional, so in the file they are either both
    // present or both missing.
    rho[s] = row.year_correlation_from ? static_cast<float>(row.year_correlation) : miss;
    rho_source[s] = row.year_correlation_from ? static_cast<signed char>(*row.year_correlation_from) : no_flag;
    for (std::size_t k = 0; k < h; ++k) {
      const hour_result& r = row.hours[k];
      count[s * h + k] = r.count;
      // An hour without values has no MSD to test, whatever the line holds.
      msd[s * h + k] = r.count == 0 ? miss : r.msd;
      p_value[s * h + k] = r.count == 0 ? miss : r.p_value;
      // freq may hold at most n_bins values; more would run into the next hour's place.
      std::copy(r.freq.begin(), r.freq.end(),
                frequency.begin() + static_cast<std::ptrdiff_t>((s * h + k) * common::n_bins));
    }
  }
  std::vector<std::int32_t> ranks(common::n_bins);
  // The bins are numbered from 1, as the long_name of rank says.
  for (std::size_t j = 0; j < common::n_bins; ++j) ranks[j] = static_cast<std::int32_t>(j + 1);

  // Hour and rank do not depend on the stations, so they are written before the return for an
  // empty network.
  nc.check(nc_put_var_int(nc.id(), v.hour, network.hours.data()), "write variable hour to");
  nc.check(nc_put_var_int(nc.id(), v.rank, ranks.data()), "write variable rank to");
  if (n == 0) return;  // a file of no stations holds only its coordinates
  nc.check(nc_put_var_int(nc.id(), v.station, numbers.data()), "write variable station to");
  nc.check(nc_put_var_float(nc.id(), v.lon, lon.data()), "write variable lon to");
  nc.check(nc_put_var_float(nc.id(), v.lat, lat.data()), "write variable lat to");
  // The temporary vector lives until the end of the full expression, so its data stays valid
  // during the call. The same holds for the three texts that follow.
  nc.check(nc_put_var_text(nc.id(), v.code, padded_texts(network, code_of).data()), "write variable station_code to");
  nc.check(nc_put_var_text(nc.id(), v.name, padded_texts(network, name_of).data()), "write variable station_name to");
  nc.check(nc_put_var_text(nc.id(), v.null_used, padded_texts(network, null_of).data()), "write variable null_used to");
  nc.check(nc_put_var_text(nc.id(), v.null_fallback, padded_texts(network, fallback_of).data()),
           "write variable null_fallback to");
  nc.check(nc_put_var_float(nc.id(), v.tied_share, tied.data()), "write variable tied_share to");
  nc.check(nc_put_var_float(nc.id(), v.year_correlation, rho.data()), "write variable year_correlation to");
  nc.check(nc_put_var_schar(nc.id(), v.year_correlation_source, rho_source.data()),
           "write variable year_correlation_source to");
  // A vector of signed char gives the plain array that nc_put_var_schar needs; vector<bool> has
  // none.
  std::vector<signed char> grid_marks(n);
  for (std::size_t s = 0; s < n; ++s) grid_marks[s] = network.stations[s].runs_not_calibrated ? 1 : 0;
  nc.check(nc_put_var_schar(nc.id(), v.grid_not_calibrated, grid_marks.data()),
           "write variable grid_not_calibrated to");
  nc.check(nc_put_var_int(nc.id(), v.count, count.data()), "write variable count to");
  nc.check(nc_put_var_float(nc.id(), v.msd, msd.data()), "write variable msd to");
  nc.check(nc_put_var_float(nc.id(), v.p_value, p_value.data()), "write variable p_value to");
  nc.check(nc_put_var_float(nc.id(), v.frequency, frequency.data()), "write variable frequency to");
  // The values from here on are the derived ones: the p-values used, their sources, the q-values
  // and the any-hour p-values. They mark what is missing by NaN, where the arrays above go by the
  // hour's count.
  std::vector<float> used(n * h), q(n * h), any_hour(n);
  std::vector<signed char> source(n * h);
  // A NaN written as it is would not compare equal to _FillValue, so a reader would not see it as
  // missing.
  const auto stored = [&](double value) { return std::isnan(value) ? miss : static_cast<float>(value); };
  for (std::size_t s = 0; s < n; ++s) {
    const station_row& row = network.stations[s];
    any_hour[s] = stored(row.any_hour.p);
    for (std::size_t k = 0; k < h; ++k) {
      const common::p_value_estimate& e = row.p_estimates[k];
      used[s * h + k] = stored(e.p);
      q[s * h + k] = stored(row.q_values[k]);
      // Tied to the p-value itself: where that is NaN, the source would mean nothing and the flag
      // is set to missing as well.
      source[s * h + k] = std::isnan(e.p) ? no_flag : static_cast<signed char>(e.source);
    }
  }
  nc.check(nc_put_var_float(nc.id(), v.p_value_used, used.data()), "write variable p_value_used to");
  nc.check(nc_put_var_schar(nc.id(), v.tail_estimate, source.data()), "write variable tail_estimate to");
  nc.check(nc_put_var_float(nc.id(), v.q_value, q.data()), "write variable q_value to");
  nc.check(nc_put_var_float(nc.id(), v.any_hour, any_hour.data()), "write variable any_hour_p_value to");
}

}  // namespace

// Writes to the temporary name and commits last, so an exception on the way leaves the final path
// without a half-written file.
void write_network_file(const std::filesystem::path& path, const network_settings& settings,
                        const network_results& network) {
  // Declared before the writer and so destroyed after it: on an exception the NetCDF file is
  // closed before the pending file goes.
  common::pending_file file(path);
  {
    netcdf_writer nc(file);
    const variable_ids v = define_file(nc, settings, network);
    write_values(nc, v, network, settings.miss);
    // The explicit close reports a failed final write, which the destructor would swallow, and so
    // keeps such a file from being committed.
    nc.close();
  }
  file.commit();
}

}  // namespace sitenet::outputs
