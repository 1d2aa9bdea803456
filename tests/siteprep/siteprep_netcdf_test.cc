// siteprep series on CF station files that xarray writes: the three layouts,
// fill values, packed values, string and character identifiers, hours and
// days since a date; and the files it refuses. Hostile files, written by
// ncgen from CDL text: shapes it must not read, files cut short, fill values,
// values and positions out of range.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "tests/support/test_support.h"

namespace tests {
namespace {

// The interpreter for the scripts below, which are passed to it whole with -c. They import numpy,
// pandas and xarray, so it has to be a Python in which all three are installed.
const char* const python = "/usr/bin/python3";

// Writes the station file of a layout with xarray, runs siteprep series on
// it, and compares every series file with xarray's decoded values.
constexpr const char* layout_script = R"py(
import sys, subprocess
import numpy as np, pandas as pd, xarray as xr
siteprep, layout = sys.argv[1], sys.argv[2]
rng = np.random.default_rng(9)
ids = ['10637', 'LIN', '10961']
n = 400
times = pd.date_range('2003-12-30', periods=n, freq='6H')
values = rng.normal(4, 6, (3, n)).astype('float32')
values[rng.random((3, n)) < 0.07] = np.nan
attrs = {'featureType': 'timeSeries', 'Conventions': 'CF-1.8'}
station = dict(station_id=('station', np.array(ids, dtype=object), {'cf_role': 'timeseries_id'}),
               lon=('station', [8.6, 14.12, 10.98], {'standard_name': 'longitude', 'units': 'degrees_east'}),
               lat=('station', [50.05, 52.21, 47.42], {'standard_name': 'latitude', 'units': 'degrees_north'}))
encoding = {}
fmt = 'NETCDF4'
if layout in ('orthogonal', 'packed', 'char-ids'):
    ds = xr.Dataset({'tas': (('station', 'time'), values, {'units': 'degC'}), **station},
                    coords={'time': ('time', times, {'standard_name': 'time'})}, attrs=attrs)
    encoding = {'time': {'units': 'hours since 2000-01-01 00:00:00', 'calendar': 'proleptic_gregorian'},
                'tas': {'_FillValue': -999.0}}
    if layout == 'packed':
        encoding['tas'] = {'dtype': 'int16', 'scale_factor': 0.01, 'add_offset': 5.0, '_FillValue': -32767}
    if layout == 'char-ids':
        fmt = 'NETCDF3_64BIT'
        encoding['station_id'] = {'dtype': 'S1'}
elif layout == 'incomplete':
    own = np.array([times + pd.Timedelta(hours=k) for k in (0, 1, 3)], dtype='datetime64[ns]')
    own[1, -20:] = np.datetime64('NaT')
    values[1, -20:] = np.nan
    ds = xr.Dataset({'tas': (('station', 'obs'), values, {'units': 'degC', 'coordinates': 'time'}),
                     'time': (('station', 'obs'), own, {'standard_name': 'time'}), **station}, attrs=attrs)
    encoding = {'time': {'units': 'days since 1999-12-31', 'calendar': 'gregorian', 'dtype': 'float64'},
                'tas': {'_FillValue': 1e20}}
else:  # contiguous ragged array
    counts = [n, n - 100, 50]
    flat = np.concatenate([values[s, :counts[s]] for s in range(3)])
    flat_times = np.concatenate([times[:counts[s]] for s in range(3)])
    ds = xr.Dataset({'tas': ('obs', flat, {'units': 'degC', 'coordinates': 'time'}),
                     'time': ('obs', flat_times, {'standard_name': 'time'}),
                     'row_size': ('station', np.array(counts, dtype='int32'), {'sample_dimension': 'obs'}),
                     **station}, attrs=attrs)
    encoding = {'time': {'units': 'hours since 2000-01-01'}, 'tas': {'_FillValue': -999.0}}
ds.to_netcdf('stations.nc', format=fmt, encoding=encoding)

run = subprocess.run([siteprep, 'series', '--netcdf', 'stations.nc', '--variable', 'tas', '--out', 'prep'],
                     capture_output=True, text=True)
if run.returncode != 0:
    sys.exit('siteprep failed: ' + run.stderr)
back = xr.open_dataset('stations.nc')
checked = 0
for s in range(3):
    code = back['station_id'].values[s]
    code = code.decode() if isinstance(code, bytes) else str(code)
    if layout == 'contiguous':
        start = int(back['row_size'].values[:s].sum())
        sl = slice(start, start + int(back['row_size'].values[s]))
        t, v = back['time'].values[sl], back['tas'].values[sl]
    elif layout == 'incomplete':
        t, v = back['time'].values[s], back['tas'].values[s]
    else:
        t, v = back['time'].values, back['tas'].values[s]
    keep = ~np.isnan(v) & ~np.isnat(t)
    order = np.argsort(t[keep], kind='stable')
    t, v = pd.DatetimeIndex(t[keep][order]), v[keep][order]
    lines = open(f'prep/{code}/series.txt').read().split('\n')[:-1]
    if len(lines) != len(v):
        sys.exit(f'{code}: {len(lines)} lines for {len(v)} values')
    for line, when, value in zip(lines, t, v):
        y, m, d, h, text = line.split()
        # xarray unpacks int16 in float32; siteprep in double, as the
        # float64 scale_factor asks, so the two may part in the last bits.
        same = np.float32(text) == np.float32(value) if layout != 'packed' else \
            abs(float(text) - float(value)) <= 1e-6 * max(1.0, abs(float(value)))
        if (int(y), int(m), int(d), int(h)) != (when.year, when.month, when.day, when.hour) or not same:
            sys.exit(f'{code}: {line} where xarray decodes {when} {value!r}')
        checked += 1
print('checked', checked, open('prep/stations.tsv').read().split('\n')[1])
)py";

// The comparison itself runs in Python: the script writes the file, runs siteprep on it and reads
// it back with xarray. It sorts each station's values by time, leaves out those whose value or
// time is missing, and holds them against the lines of that station's series.txt. On the first
// difference it stops through sys.exit with a message, so the checks here need only the exit
// status and the one line that it prints at the end.
TEST(SiteprepNetcdf, EverySeriesEqualsXarraysDecodedValues) {
  // Without xarray there is nothing to compare with, so the test counts as skipped and not as
  // failed.
  if (!xarray_installed()) GTEST_SKIP() << xarray_missing;
  for (const char* layout : {"orthogonal", "packed", "char-ids", "incomplete", "contiguous"}) {
    SCOPED_TRACE(layout);
    scratch_dir dir;
    // With -c Python sets sys.argv[0] to "-c", so the program's path and the layout arrive as
    // argv[1] and argv[2], as the script expects. The scratch folder is the working directory,
    // where the script's relative names stations.nc and prep come to lie; a new one per layout
    // keeps an earlier layout's series files from being read in place of this one's.
    const program_result check =
        run_program(python, "", dir.path(), {.arguments = {"-c", layout_script, SITEPREP_PATH, layout}});
    // sys.exit with a text writes it to stderr and ends with status 1, so a failure here shows the
    // station, the line and the value that differed.
    ASSERT_EQ(check.exit_status, 0) << describe(check);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with "checked ", the script's last statement.
    EXPECT_EQ(check.out.rfind("checked ", 0), 0u) << check.out;
    // The script prints row 1 of stations.tsv, the first below the header: code, name, lon, lat
    // and series file. No --meta is given, so the identifier 10637 stands both as code and as
    // name. In the char-ids layout this also shows that the identifier read from single characters
    // carries no padding.
    EXPECT_NE(check.out.find(" 10637\t10637\t8.6\t50.05\t10637/series.txt"), std::string::npos) << check.out;
  }
}

// Writes station files that siteprep must refuse, one per case.
constexpr const char* refused_script = R"py(
import numpy as np, pandas as pd, xarray as xr
times = pd.date_range('2004-01-01', periods=4, freq='6H')
def station_file(name, ids=('10637',), feature='timeSeries', calendar='standard', units='hours since 2004-01-01',
                 time_values=None, lon=8.6, extra=None):
    n = len(ids)
    ds = xr.Dataset({'tas': (('station', 'time'), np.ones((n, 4), 'float32'))},
                    coords={'station_id': ('station', np.array(ids, dtype=object), {'cf_role': 'timeseries_id'}),
                            'lon': ('station', [lon] * n, {'standard_name': 'longitude'}),
                            'lat': ('station', [50.05] * n, {'standard_name': 'latitude'}),
                            'time': ('time', time_values if time_values is not None else np.arange(4.0) * 6,
                                     {'standard_name': 'time', 'units': units, 'calendar': calendar})},
                    attrs={'featureType': feature} if feature else {})
    if extra:
        ds[extra] = ('station', np.zeros(n, 'int32'), {'instance_dimension': 'station'})
    ds.to_netcdf(name)
station_file('trajectory.nc', feature='trajectory')
station_file('no_feature.nc', feature=None)
station_file('noleap.nc', calendar='noleap')
station_file('months.nc', units='months since 2004-01-01')
station_file('half_hour.nc', time_values=np.array([0.0, 0.5, 1.0, 1.5]))
station_file('names.nc', ids=('Frankfurt Main',))
station_file('indexed.nc', extra='station_index')
station_file('moved.nc', ids=('Frankfurt Main',), lon=8.7)
)py";

// One script run makes all the files in one folder, and each row then runs siteprep on one of them
// there. The run that must succeed comes last because it makes prep, whose absence is checked
// after each refusal.
TEST(SiteprepNetcdf, RefusesOtherFeatureTypesCalendarsAndStationsByName) {
  if (!xarray_installed()) GTEST_SKIP() << xarray_missing;
  scratch_dir dir;
  // Each call of station_file in the script starts from a station file that siteprep would accept
  // and changes one thing, or two for moved.nc, so that the message a row expects can come only
  // from that change.
  const program_result made = run_program(python, "", dir.path(), {.arguments = {"-c", refused_script}});
  ASSERT_EQ(made.exit_status, 0) << describe(made);
  // This gives 'Frankfurt Main' the code 10637 at lon 8.6, which is where names.nc has the
  // station. moved.nc puts it at lon 8.7, 0.1° away and so beyond the 0.01° that the message
  // names.
  dir.write("meta.tsv", "name\tcode\tlon\tlat\nFrankfurt Main\t10637\t8.6\t50.05\n");
  struct row {
    const char* file;
    bool with_meta;
    std::string err;
  };
  // The messages are compared whole, so a change of wording in siteprep has to be made here too.
  // half_hour.nc holds the times 0, 0.5, 1 and 1.5: the first is a whole hour, and the message
  // names 0.5 as the first that is not. moved.nc is the one row with --meta: without it the run
  // would already end at the name, as names.nc does, and never compare the positions.
  const std::vector<row> rows{
      {"trajectory.nc", false,
       "siteprep: trajectory.nc: the featureType is 'trajectory'; siteprep reads CF station files of featureType "
       "timeSeries\n"},
      {"no_feature.nc", false,
       "siteprep: no_feature.nc: no global attribute featureType; siteprep reads CF station files of featureType "
       "timeSeries\n"},
      {"noleap.nc", false,
       "siteprep: noleap.nc: the time variable time has the calendar 'noleap'; siteprep reads the calendars "
       "standard, gregorian and proleptic_gregorian\n"},
      {"months.nc", false,
       "siteprep: months.nc: the time variable time has the units 'months since 2004-01-01', not "
       "'<seconds|minutes|hours|days> since <date>'\n"},
      {"half_hour.nc", false,
       "siteprep: half_hour.nc: the time 0.500000 hours since 2004-01-01 of time is not on a whole hour of UTC (a "
       "series holds one value per hour)\n"},
      {"names.nc", false,
       "siteprep: names.nc: the station identifier 'Frankfurt Main' is not a station code (digits, or three "
       "characters); give --meta to give it a code\n"},
      {"indexed.nc", false,
       "siteprep: indexed.nc: the variable station_index makes an indexed ragged array, which siteprep does not "
       "read; write the file as a contiguous ragged array or as station × time arrays\n"},
      {"moved.nc", true,
       "siteprep: moved.nc: the station 'Frankfurt Main' lies at lon 8.7, lat 50.05 in the file but at lon 8.6, "
       "lat 50.05 in meta.tsv (more than 0.01° apart)\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    std::vector<std::string> arguments{"series", "--netcdf", r.file, "--variable", "tas", "--out", "prep"};
    // The option goes after the others, so the rows without it run the same command otherwise.
    if (r.with_meta) arguments.insert(arguments.end(), {"--meta", "meta.tsv"});
    const program_result run = run_program(SITEPREP_PATH, "", dir.path(), {.arguments = arguments});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, r.err);
    // The folder is shared by all rows, so a prep left by one refused run would also fail the rows
    // after it.
    EXPECT_FALSE(dir.exists("prep"));
  }
  // With META.tsv the name finds its code.
  const program_result named = run_program(
      SITEPREP_PATH, "", dir.path(),
      {.arguments = {"series", "--netcdf", "names.nc", "--variable", "tas", "--meta", "meta.tsv", "--out", "prep"}});
  ASSERT_EQ(named.exit_status, 0) << describe(named);
  // names.nc holds the value 1 at 0, 6, 12 and 18 hours since 2004-01-01, which gives four lines
  // of year, month, day, hour and value. The folder is named by the code from meta.tsv, not by the
  // station's name.
  EXPECT_EQ(dir.read("prep/10637/series.txt"), "2004 1 1 0 1\n2004 1 1 6 1\n2004 1 1 12 1\n2004 1 1 18 1\n");
}

// A small orthogonal station file: two stations, three times, every variable
// on a line of its own so that a case can change one of them.
const std::string station_cdl = R"cdl(netcdf stations {
dimensions:
  station = 2 ;
  time = 3 ;
  len = 5 ;
  x = 2 ;
variables:
  char station_id(station, len) ;
    station_id:cf_role = "timeseries_id" ;
  float lon(station) ;
    lon:standard_name = "longitude" ;
  float lat(station) ;
    lat:standard_name = "latitude" ;
  double time(time) ;
    time:standard_name = "time" ;
    time:units = "hours since 2004-01-01" ;
  float tas(station, time) ;
    tas:_FillValue = -999.f ;
  :featureType = "timeSeries" ;
data:
  station_id = "10637", "10961" ;
  lon = 8.6, 10.98 ;
  lat = 50.05, 47.42 ;
  time = 0, 6, 12 ;
  tas = 1, 2, 3, 4, 5, 6 ;
}
)cdl";

using text_changes = std::vector<std::pair<std::string, std::string>>;

// `text` with each change's first text replaced by its second.
std::string changed(std::string text, const text_changes& changes) {
  // The changes are made in order, each on the result of the one before, and only the first match
  // is replaced. A `from` text must therefore be long enough to be found first where it is meant:
  // "time = 3 ;" finds the dimension, and "time = 0, 6, 12" the data line.
  for (const auto& [from, to] : changes) {
    const std::size_t at = text.find(from);
    // A text that is not found fails the test. Otherwise a misspelt change would leave the file as
    // it was, and the case would test something else than its name says.
    EXPECT_NE(at, std::string::npos) << from;
    // With npos as the position, replace would throw std::out_of_range; the failure above is
    // already recorded, and the remaining changes can still be tried.
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// Writes `name` from CDL text with ncgen in the format `kind` (nc3, nc6, cdf5, nc4).
void write_netcdf(const scratch_dir& dir, const std::string& name, const std::string& cdl, const char* kind) {
  // The text stays in the scratch folder as <name>.cdl beside the NetCDF file, and ncgen, which
  // runs in that folder, takes both by their relative names.
  dir.write(name + ".cdl", cdl);
  const program_result made =
      run_program("ncgen", "", dir.path(), {.arguments = {"-k", kind, "-o", name, name + ".cdl"}});
  // An ASSERT needs a function that returns void, and when it fails it leaves this function only:
  // the caller goes on, with the failure recorded and ncgen's output in the message.
  ASSERT_EQ(made.exit_status, 0) << describe(made);
}

// The status is left to the caller, since the tests below expect 0 for a file that is read, 1 for
// one that is refused and 2 for a wrong command line. `extra` follows the fixed arguments, and the
// series go to prep in the scratch folder, which the callers look for afterwards.
program_result run_series(const scratch_dir& dir, const std::string& file, std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments{"series", "--netcdf", file, "--variable", "tas", "--out", "prep"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return run_program(SITEPREP_PATH, "", dir.path(), {.arguments = arguments});
}

// One case for expect_refused: station_cdl with `changes`, written by ncgen as `kind`. `name` is
// the file's name as well as the label of the case, so it has to agree with the name inside `err`.
// `err` may hold {size} where the message gives the length of the file.
struct refused_file {
  const char* name;
  const char* kind;
  text_changes changes;
  std::string err;
  // These have to keep the length, as _FillValuX and _FillValue do with ten characters each: a
  // classic file's header stores the lengths of names and the offsets of the data, which a longer
  // or shorter text would put wrong. The empty default lets most rows leave the field out.
  text_changes byte_changes = {};  // made in the file ncgen wrote
};

// Runs siteprep on each file, which it must refuse with exactly `err`, writing nothing.
void expect_refused(const std::vector<refused_file>& rows) {
  for (const refused_file& r : rows) {
    SCOPED_TRACE(r.name);
    // A new folder for each row, so that prep can only come from this row's run.
    scratch_dir dir;
    write_netcdf(dir, r.name, changed(station_cdl, r.changes), r.kind);
    // This comes after ncgen because it is for contents that ncgen does not write from CDL text;
    // siteprep then reads the altered bytes.
    if (!r.byte_changes.empty()) dir.write(r.name, changed(dir.read(r.name), r.byte_changes));
    const program_result run = run_series(dir, r.name);
    EXPECT_EQ(run.exit_status, 1);
    std::string err = r.err;
    // The length is known only once the file is written, and for a NetCDF-4 file it depends on the
    // library that wrote it, so it is measured here and not written into the row. The 6 is the
    // length of "{size}"; only the first one is replaced.
    if (const std::size_t at = err.find("{size}"); at != std::string::npos) {
      err.replace(at, 6, std::to_string(std::filesystem::file_size(dir.path() / r.name)));
    }
    EXPECT_EQ(run.err, err);
    EXPECT_FALSE(dir.exists("prep"));
  }
}

// Each row changes a declaration together with its data, since ncgen needs as many values as the
// new shape holds: tas with a third dimension x takes 2 × 3 × 2 = 12 numbers, and identifiers of
// shape (station, x) take four strings.
TEST(SiteprepNetcdfShapes, RefusesEveryVariableOfAnotherShapeOrTypeBeforeReadingIt) {
  // In data_not_stations.nc the dimension x is 2 long, just as station is, so the file can be
  // refused only if dimensions are compared by identity and not by length. data_text.nc also loses
  // its _FillValue, a float that would not fit a char variable. huge_dimension.nc drops the data
  // of time and tas: the file stays small while time alone claims 2000000000 doubles, 16 GB in
  // memory, so the count has to be checked before room is made for the values.
  const std::vector<refused_file> rows{
      {"string_ids_2d.nc", "nc4",
       {{"char station_id(station, len)", "string station_id(station, x)"},
        {"station_id = \"10637\", \"10961\"", "station_id = \"10637\", \"a\", \"10961\", \"b\""}},
       "siteprep: string_ids_2d.nc: the station identifiers station_id (string: station = 2, x = 2) are neither "
       "strings or numbers along the stations' dimension nor characters (station, length)\n"},
      {"char_ids_3d.nc", "nc3",
       {{"char station_id(station, len)", "char station_id(station, x, len)"},
        {"station_id = \"10637\", \"10961\"", "station_id = \"10637\", \"a\", \"10961\", \"b\""}},
       "siteprep: char_ids_3d.nc: the station identifiers station_id (char: station = 2, x = 2, len = 5) are "
       "neither strings or numbers along the stations' dimension nor characters (station, length)\n"},
      {"lat_2d.nc", "nc3",
       {{"float lat(station)", "float lat(station, x)"}, {"lat = 50.05, 47.42", "lat = 50.05, 1, 47.42, 2"}},
       "siteprep: lat_2d.nc: the latitudes lat (float: station = 2, x = 2) are not one number per station: "
       "siteprep reads a number for all stations or numbers along the stations' dimension\n"},
      {"lon_text.nc", "nc3",
       {{"float lon(station)", "char lon(station)"}, {"lon = 8.6, 10.98", "lon = \"ab\""}},
       "siteprep: lon_text.nc: the longitudes lon (char: station = 2) are not one number per station: siteprep "
       "reads a number for all stations or numbers along the stations' dimension\n"},
      {"data_3d.nc", "nc3",
       {{"float tas(station, time)", "float tas(station, time, x)"},
        {"tas = 1, 2, 3, 4, 5, 6", "tas = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12"}},
       "siteprep: data_3d.nc: the variable tas (float: station = 2, time = 3, x = 2) and the time variable time "
       "(double: time = 3) do not make a layout; siteprep reads tas as station × time with a time axis (time) or "
       "its own times (station, time), as time × station, or as a contiguous ragged array\n"},
      {"data_text.nc", "nc3",
       {{"float tas(station, time)", "char tas(station, time)"},
        {"tas:_FillValue = -999.f", "tas:units = \"K\""},
        {"tas = 1, 2, 3, 4, 5, 6", "tas = \"abcdef\""}},
       "siteprep: data_text.nc: the variable tas (char: station = 2, time = 3) does not hold numbers\n"},
      {"time_other_axis.nc", "nc3",
       {{"double time(time)", "double time(x)"}, {"time = 0, 6, 12", "time = 0, 6"}},
       "siteprep: time_other_axis.nc: the variable tas (float: station = 2, time = 3) and the time variable time "
       "(double: x = 2) do not make a layout; siteprep reads tas as station × time with a time axis (time) or its "
       "own times (station, time), as time × station, or as a contiguous ragged array\n"},
      {"data_not_stations.nc", "nc3",
       {{"float tas(station, time)", "float tas(x, time)"}},
       "siteprep: data_not_stations.nc: the variable tas (float: x = 2, time = 3) and the time variable time "
       "(double: time = 3) do not make a layout; siteprep reads tas as station × time with a time axis (time) or "
       "its own times (station, time), as time × station, or as a contiguous ragged array\n"},
      // A dimension that a NetCDF-4 file declares without holding its values.
      {"huge_dimension.nc", "nc4",
       {{"time = 3 ;", "time = 2000000000 ;"}, {"time = 0, 6, 12 ;", ""}, {"tas = 1, 2, 3, 4, 5, 6 ;", ""}},
       "siteprep: huge_dimension.nc: the variable time (double: time = 2000000000) holds 2000000000 values, more "
       "than the 4194304 that siteprep reads of a variable in a file of {size} bytes\n"},
  };
  expect_refused(rows);
}

// One station's series of `n` hourly values 0, 1, 2, ... from 2004-01-01 00
// UTC (n at most 744, within January); along an unlimited dimension when
// `record` is set. `lone_short_record` adds three shorts along an unlimited
// dimension: the file's only record variable, whose records are not padded
// to 4 bytes.
std::string long_series_cdl(int n, bool record, bool lone_short_record) {
  // Not both flags may be set: that would declare two unlimited dimensions, of which the classic
  // formats allow one, and extra would no longer be the only record variable. There is no station
  // dimension; identifier, lon and lat describe the file's single station. The order of the
  // declarations matters to the test below, because ncgen lays out the variables in that order,
  // with those along an unlimited dimension after all the others.
  std::string cdl = "netcdf series {\ndimensions:\n  time = " + (record ? std::string("UNLIMITED") : std::to_string(n)) +
                    " ;\n  len = 5 ;\n" + (lone_short_record ? "  rec = UNLIMITED ;\n" : "") +
                    "variables:\n  char station_id(len) ;\n    station_id:cf_role = \"timeseries_id\" ;\n"
                    "  float lon ;\n    lon:standard_name = \"longitude\" ;\n"
                    "  float lat ;\n    lat:standard_name = \"latitude\" ;\n"
                    "  double time(time) ;\n    time:standard_name = \"time\" ;\n"
                    "    time:units = \"hours since 2004-01-01\" ;\n  float tas(time) ;\n" +
                    (lone_short_record ? "  short extra(rec) ;\n" : "") +
                    "  :featureType = \"timeSeries\" ;\ndata:\n  station_id = \"10637\" ;\n  lon = 8.6 ;\n"
                    "  lat = 50.05 ;\n";
  // Both lists are built in one pass. The last number ends its statement in place of a comma, so n
  // = 3 gives "time = 0, 1, 2 ;"; n must be at least 1, or the statements would stay open.
  std::string times = "  time = ", values = "  tas = ";
  for (int i = 0; i < n; ++i) {
    times += std::to_string(i) + (i + 1 < n ? ", " : " ;\n");
    values += std::to_string(i) + (i + 1 < n ? ", " : " ;\n");
  }
  return cdl + times + values + (lone_short_record ? "  extra = 1, 2, 3 ;\n" : "") + "}\n";
}

// The series file that siteprep must write for long_series_cdl(n). Value i lies i hours after 1
// January 00 UTC, on day 1 + i / 24 at hour i % 24: i = 599 gives "2004 1 25 23 599". The month is
// fixed at 1, which holds up to n = 744.
std::string long_series_file(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += "2004 1 " + std::to_string(1 + i / 24) + " " + std::to_string(i % 24) + " " + std::to_string(i) + "\n";
  }
  return text;
}

// Each row writes a whole file, cuts bytes from its end and runs siteprep on the rest. The rows
// with a cut of 0 are as important as the others: they show that a complete file is not taken for
// a short one in the layouts where the end is hard to work out.
TEST(SiteprepNetcdfCutShort, RefusesAClassicFileWhoseVariablesReachPastItsEnd) {
  struct row {
    const char* kind;
    bool record;
    bool lone_short_record;
    std::size_t cut;  // bytes cut from the end
    std::string err;  // empty: the file is read whole
  };
  // The cuts decide which variable is named. Without records tas fills the last 600 × 4 = 2400
  // bytes, so a cut of 2000 touches tas alone. With records each hour holds 8 bytes of time and
  // then 4 of tas: a cut of 2000 shortens both and time is named, while a cut of 4 takes just the
  // last tas. The three lone shorts take 6 bytes; counted as padded to 4 bytes each they would
  // take 12, and the whole file would look cut short.
  const std::vector<row> rows{
      {"nc3", false, false, 0, ""},
      {"nc3", false, false, 2000,
       "siteprep: series.nc: the variable tas (float: time = 600) reaches past the end of the file (5676 bytes): the file is cut short\n"},
      {"nc6", false, false, 1,
       "siteprep: series.nc: the variable tas (float: time = 600) reaches past the end of the file (7695 bytes): the file is cut short\n"},
      {"cdf5", false, false, 2000,
       "siteprep: series.nc: the variable tas (float: time = 600) reaches past the end of the file (5868 bytes): the file is cut short\n"},
      {"nc3", true, false, 0, ""},
      {"nc6", true, false, 2000,
       "siteprep: series.nc: the variable time (double: time = 600) reaches past the end of the file (5696 bytes): the file is cut short\n"},
      {"cdf5", true, false, 4,
       "siteprep: series.nc: the variable tas (float: time = 600) reaches past the end of the file (7864 bytes): the file is cut short\n"},
      {"nc3", false, true, 0, ""},
      {"cdf5", false, true, 0, ""},
      {"nc3", false, true, 1,
       "siteprep: series.nc: the variable extra (short: rec = 3) reaches past the end of the file (7733 bytes): the file is cut short\n"},
  };
  // The messages above depend on this number, both in "time = 600" and in the file sizes, so the
  // two have to change together.
  const int n = 600;
  for (const row& r : rows) {
    // The rows have no name of their own, so the label is put together from what sets them apart,
    // such as "nc6 record cut 2000".
    SCOPED_TRACE(std::string(r.kind) + (r.record ? " record" : "") + (r.lone_short_record ? " lone short" : "") +
                 " cut " + std::to_string(r.cut));
    scratch_dir dir;
    write_netcdf(dir, "whole.nc", long_series_cdl(n, r.record, r.lone_short_record), r.kind);
    const std::string whole = dir.read("whole.nc");
    // The sizes are unsigned: with a larger cut the difference below would wrap round to a huge
    // count, and substr would return the whole file uncut.
    ASSERT_GT(whole.size(), r.cut);
    // The rows with a cut of 0 are copied to series.nc too, so that all rows run the same command
    // and the messages name the same file.
    dir.write("series.nc", whole.substr(0, whole.size() - r.cut));
    const program_result run = run_series(dir, "series.nc");
    if (r.err.empty()) {
      ASSERT_EQ(run.exit_status, 0) << describe(run);
      // All 600 values must be there, also from the file with the lone shorts, whose second
      // variable along another dimension must not disturb the series.
      EXPECT_EQ(dir.read("prep/10637/series.txt"), long_series_file(n));
    } else {
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.err, r.err);
      EXPECT_FALSE(dir.exists("prep"));
    }
  }
}

// Here the files name no _FillValue, so what counts as missing follows from the variable's type
// alone. In the CDL data an underscore stands for the fill value, which ncgen then writes as that
// type's default.
TEST(SiteprepNetcdfValues, DefaultFillValuesAreMissingBeforeUnpacking) {
  struct row {
    const char* name;
    text_changes changes;
    std::string first, second;  // the two stations' series files
    std::string summary;
  };
  // The first three numbers of tas belong to 10637 and the last three to 10961. In packed_short.nc
  // 2, 6, 8 and 12 unpack with × 0.5 + 1 to 2, 4, 5 and 7. The stored -32767 is the default fill
  // of a short; unpacked before the comparison it would become -16382.5 and pass for a value. In
  // bytes.nc -127 is what the library writes into unwritten bytes, and yet it has to come out as a
  // value.
  const std::vector<row> rows{
      {"packed_short.nc",
       {{"float tas(station, time)", "short tas(station, time)"},
        {"tas:_FillValue = -999.f ;", "tas:scale_factor = 0.5 ;\n    tas:add_offset = 1. ;"},
        {"tas = 1, 2, 3, 4, 5, 6", "tas = 2, -32767, 6, 8, _, 12"}},
       "2004 1 1 0 2\n2004 1 1 12 4\n", "2004 1 1 0 5\n2004 1 1 12 7\n",
       "10637 10637: 2 values, 1 missing skipped, 2004-01-01 00 UTC to 2004-01-01 12 UTC\n"
       "10961 10961: 2 values, 1 missing skipped, 2004-01-01 00 UTC to 2004-01-01 12 UTC\n"},
      {"float_unwritten.nc",
       {{"    tas:_FillValue = -999.f ;\n", ""}, {"tas = 1, 2, 3, 4, 5, 6", "tas = 1, _, 3, 4, 5, _"}},
       "2004 1 1 0 1\n2004 1 1 12 3\n", "2004 1 1 0 4\n2004 1 1 6 5\n",
       "10637 10637: 2 values, 1 missing skipped, 2004-01-01 00 UTC to 2004-01-01 12 UTC\n"
       "10961 10961: 2 values, 1 missing skipped, 2004-01-01 00 UTC to 2004-01-01 06 UTC\n"},
      {"int_default.nc",
       {{"float tas(station, time)", "int tas(station, time)"},
        {"    tas:_FillValue = -999.f ;\n", ""}, {"tas = 1, 2, 3, 4, 5, 6", "tas = 1, -2147483647, 3, 4, 5, 6"}},
       "2004 1 1 0 1\n2004 1 1 12 3\n", "2004 1 1 0 4\n2004 1 1 6 5\n2004 1 1 12 6\n",
       "10637 10637: 2 values, 1 missing skipped, 2004-01-01 00 UTC to 2004-01-01 12 UTC\n"
       "10961 10961: 3 values, 0 missing skipped, 2004-01-01 00 UTC to 2004-01-01 12 UTC\n"},
      // Every byte is a value: bytes have no default fill.
      {"bytes.nc",
       {{"float tas(station, time)", "byte tas(station, time)"},
        {"    tas:_FillValue = -999.f ;\n", ""}, {"tas = 1, 2, 3, 4, 5, 6", "tas = 1, -127, 3, 4, 5, 6"}},
       "2004 1 1 0 1\n2004 1 1 6 -127\n2004 1 1 12 3\n", "2004 1 1 0 4\n2004 1 1 6 5\n2004 1 1 12 6\n",
       "10637 10637: 3 values, 0 missing skipped, 2004-01-01 00 UTC to 2004-01-01 12 UTC\n"
       "10961 10961: 3 values, 0 missing skipped, 2004-01-01 00 UTC to 2004-01-01 12 UTC\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    scratch_dir dir;
    write_netcdf(dir, r.name, changed(station_cdl, r.changes), "nc3");
    const program_result run = run_series(dir, r.name);
    ASSERT_EQ(run.exit_status, 0) << describe(run);
    EXPECT_EQ(dir.read("prep/10637/series.txt"), r.first);
    EXPECT_EQ(dir.read("prep/10961/series.txt"), r.second);
    // The summary gives the first and last hour that has a value, not the ends of the time axis:
    // in float_unwritten.nc the series of 10961 ends at 06 UTC because its value at 12 UTC is
    // missing. Without --meta the code stands for the name too, hence "10637 10637".
    EXPECT_EQ(run.out, r.summary);
  }
}

// Each row spoils one number or attribute of station_cdl, and the message has to say which
// variable it is in, and for a value of tas also its station and hour.
TEST(SiteprepNetcdfValues, RefusesValuesTimesPositionsAndIdentifiersOutOfRange) {
  // The limit on values applies to their size whatever the sign, and after unpacking: in
  // packed_beyond.nc the stored 10000 is harmless, but × 1000 it gives 1e7, beyond 9990000.
  // huge_value.nc needs a double since 1e39 does not fit a float, and its _FillValue loses the f
  // to stay of the variable's type. In id_nan.nc and id_fraction.nc the first identifier, 10637,
  // is a whole number and is accepted, so the message names the second. time_unwritten.nc has no
  // time for the second hour, where 10637 has the value 2.
  const std::vector<refused_file> rows{
      {"text_fill.nc", "nc3", {{"tas:_FillValue = -999.f", "tas:_FillValuX = \"-999\""}},
       "siteprep: text_fill.nc: the _FillValue of tas is text, not one number of the variable's type\n",
       // ncgen writes a text _FillValue of numbers as a number: the name is put right in the file's bytes.
       {{"_FillValuX", "_FillValue"}}},
      {"huge_value.nc", "nc3",
       {{"float tas(station, time)", "double tas(station, time)"}, {"tas:_FillValue = -999.f", "tas:_FillValue = -999."},
        {"tas = 1, 2, 3, 4, 5, 6", "tas = 1, 1e39, 3, 4, 5, 6"}},
       "siteprep: huge_value.nc: the value 1e+39 of tas at the station '10637', 2004-01-01 06 UTC, reaches the missing-value code -9990000 of the series files; mark it with "
       "_FillValue or missing_value if it is missing\n"},
      {"infinite_value.nc", "nc3",
       {{"float tas(station, time)", "double tas(station, time)"}, {"tas:_FillValue = -999.f", "tas:_FillValue = -999."},
        {"tas = 1, 2, 3, 4, 5, 6", "tas = 1, 2, 3, 4, -Infinity, 6"}},
       "siteprep: infinite_value.nc: the value -inf of tas at the station '10961', 2004-01-01 06 UTC, is not a finite number; mark it with "
       "_FillValue or missing_value if it is missing\n"},
      {"missing_code.nc", "nc3", {{"tas = 1, 2, 3, 4, 5, 6", "tas = 1, 2, 3, 4, 5, 2e7"}},
       "siteprep: missing_code.nc: the value 2e+07 of tas at the station '10961', 2004-01-01 12 UTC, reaches the missing-value code -9990000 of the series files; mark it with "
       "_FillValue or missing_value if it is missing\n"},
      {"packed_beyond.nc", "nc3",
       {{"float tas(station, time)", "short tas(station, time)"},
        {"tas:_FillValue = -999.f ;", "tas:scale_factor = 1000. ;"},
        {"tas = 1, 2, 3, 4, 5, 6", "tas = 1, 2, 3, 4, 10000, 6"}},
       "siteprep: packed_beyond.nc: the value 1e+07 of tas at the station '10961', 2004-01-01 06 UTC, reaches the missing-value code -9990000 of the series files; mark it with "
       "_FillValue or missing_value if it is missing\n"},
      {"lon_fill.nc", "nc3", {{"lon = 8.6, 10.98", "lon = 8.6, -999"}},
       "siteprep: lon_fill.nc: the longitude -999 in lon is not a number of degrees from -180 to 360\n"},
      {"lon_beyond.nc", "nc3", {{"lon = 8.6, 10.98", "lon = 500, 10.98"}},
       "siteprep: lon_beyond.nc: the longitude 500 in lon is not a number of degrees from -180 to 360\n"},
      {"lat_beyond.nc", "nc3", {{"lat = 50.05, 47.42", "lat = 50.05, 95"}},
       "siteprep: lat_beyond.nc: the latitude 95 in lat is not a number of degrees from -90 to 90\n"},
      {"time_nan.nc", "nc3", {{"time = 0, 6, 12", "time = 0, NaN, 12"}},
       "siteprep: time_nan.nc: the time variable time holds nan, not a time\n"},
      {"time_far.nc", "nc3", {{"time = 0, 6, 12", "time = 0, 1e16, 12"}},
       "siteprep: time_far.nc: the time 1e+16 hours since 2004-01-01 of time lies outside the years 1 to 9999\n"},
      {"time_unwritten.nc", "nc3", {{"time = 0, 6, 12", "time = 0, _, 12"}},
       "siteprep: time_unwritten.nc: the value 2 of tas at the station '10637' has no time: time holds its fill "
       "value there\n"},
      {"id_nan.nc", "nc3",
       {{"char station_id(station, len)", "double station_id(station)"},
        {"station_id = \"10637\", \"10961\"", "station_id = 10637, NaN"}},
       "siteprep: id_nan.nc: the station identifier nan in station_id is not a whole number (of at most 15 "
       "digits)\n"},
      {"id_huge.nc", "nc3",
       {{"char station_id(station, len)", "double station_id(station)"},
        {"station_id = \"10637\", \"10961\"", "station_id = 1e20, 10961"}},
       "siteprep: id_huge.nc: the station identifier 1e+20 in station_id is not a whole number (of at most 15 "
       "digits)\n"},
      {"id_fraction.nc", "nc3",
       {{"char station_id(station, len)", "float station_id(station)"},
        {"station_id = \"10637\", \"10961\"", "station_id = 10637, 10961.5"}},
       "siteprep: id_fraction.nc: the station identifier 10961.5 in station_id is not a whole number (of at most 15 "
       "digits)\n"},
  };
  expect_refused(rows);
}

// The file is station_cdl unchanged, so --hour alone can be the cause. A wrong command line ends
// with status 2 and points to --help, where a refused file ends with 1 and a message about the
// file.
TEST(SiteprepNetcdfValues, RefusesHourAsAnArgumentError) {
  scratch_dir dir;
  write_netcdf(dir, "stations.nc", station_cdl, "nc3");
  const program_result run = run_series(dir, "stations.nc", {"--hour", "6"});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err, "siteprep: --netcdf excludes --hour; see siteprep --help\n");
  EXPECT_FALSE(dir.exists("prep"));
}

}  // namespace
}  // namespace tests
