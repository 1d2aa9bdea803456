// The network's NetCDF file as its users open it: xarray (through the
// netCDF4 library) and GrADS's sdfopen, compared with the stations' rank
// histogram files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "common/multiple_testing.h"
#include "tests/grads/grads_session.h"
#include "tests/sitenet/outputs/network_run.h"

namespace tests {

namespace {

// An absolute path, so PATH is not searched and the python of an active virtual environment is not
// picked up.
const char* const python = "/usr/bin/python3";

// Prints what xarray decodes, one fact per line, floats exactly.
constexpr const char* dump_script = R"py(
import math, sys
import xarray as xr
ds = xr.open_dataset(sys.argv[1])
def num(x):
    x = float(x)
    return 'nan' if math.isnan(x) else repr(x)
print('sizes', ds.sizes['station'], ds.sizes['hour'], ds.sizes['rank'])
print('hours', *[int(h) for h in ds['hour'].values])
print('ranks', *[int(r) for r in ds['rank'].values[[0, 1, -1]]])
print('lon', ds['lon'].attrs['standard_name'], ds['lon'].attrs['units'])
print('lat', ds['lat'].attrs['standard_name'], ds['lat'].attrs['units'])
for name in ['Conventions', 'date_window', 'null_model', 'bootstrap_samples', 'failed_stations', 'history']:
    print('attr', name + ':', ds.attrs[name])
for s in range(ds.sizes['station']):
    st = ds.isel(station=s)
    print('station', st['station_code'].values.item(), num(st['lon']), num(st['lat']))
    print('name ' + st['station_code'].values.item() + ':', st['station_name'].values.item())
    print('null_used ' + st['station_code'].values.item() + ':', st['null_used'].values.item())
    print('null_fallback ' + st['station_code'].values.item() + ':', st['null_fallback'].values.item())
    print('tied_share ' + st['station_code'].values.item() + ':', num(st['tied_share']))
    source = st['year_correlation_source']
    meanings = source.attrs['flag_meanings'].split()
    print('rho ' + st['station_code'].values.item() + ':', num(st['year_correlation']),
          '-' if math.isnan(float(source)) else meanings[list(source.attrs['flag_values']).index(int(source))])
    print('grid_not_calibrated ' + st['station_code'].values.item() + ':', int(st['grid_not_calibrated']),
          st['grid_not_calibrated'].attrs['flag_meanings'])
    for k in range(ds.sizes['hour']):
        h = st.isel(hour=k)
        print('hour', int(h['hour']), int(h['count']), num(h['msd']), num(h['p_value']),
              *[num(f) for f in h['frequency'].values])
)py";

// One hour line of the dump. Missing values arrive as NaN, because xarray has already decoded
// them.
struct decoded_hour {
  int count;
  double msd, p_value;
  std::vector<double> freq;
};
// The hours are keyed by the hour itself, 0 to 18 and 24 for the pooled values, not by their index
// in the file, so they can be looked up with the hour of a text line.
struct decoded_station {
  double lon, lat;
  std::map<int, decoded_hour> hours;
};

// Picks the station and hour lines out of the dump and skips the rest; first words are compared
// whole, so the "hours" line is not taken for an hour. An hour line has no station code: it
// belongs to the last station line before it, so the order in which the script prints matters.
std::map<std::string, decoded_station> decoded_stations(const std::string& dump) {
  std::map<std::string, decoded_station> stations;
  decoded_station* current = nullptr;
  for (const std::string& line : lines(dump)) {
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    if (w[0] == "station") {
      // The pointer stays valid while further stations are added, since std::map does not move its
      // elements on insertion.
      current = &stations[w[1]];
      current->lon = number(w[2]);
      current->lat = number(w[3]);
    } else if (w[0] == "hour" && current != nullptr) {
      // The words are hour, count, msd, p_value and then the frequencies from index 5 on.
      // std::stod also reads the "nan" that the script prints for a missing value.
      decoded_hour h{std::stoi(w[2]), std::stod(w[3]), std::stod(w[4]), {}};
      for (std::size_t i = 5; i < w.size(); ++i) h.freq.push_back(std::stod(w[i]));
      current->hours[std::stoi(w[1])] = h;
    }
  }
  return stations;
}

// A text value as xarray should decode it: the missing value becomes NaN.
double decoded(double text_value) { return text_value == -9990000.0 ? std::nan("") : text_value; }

// Missing has to match missing: a text value of -9990000 or NaN demands NaN from the file.
// Otherwise the tolerance is 1e-6 up to magnitude 1 and relative above it, so a value of 50 may
// differ by 5e-5 and one of 0.2 by 1e-6.
void expect_same(const char* what, double netcdf, double text) {
  const double want = decoded(text);
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(netcdf)) << what << ": " << netcdf << " should be missing";
  } else {
    EXPECT_NEAR(netcdf, want, 1e-6 * std::max(1.0, std::fabs(want))) << what;
  }
}

// Gives each test its own freshly written set of network outputs, made from the station results of
// the shared run. Tests may therefore add files to out without disturbing one another.
class NetworkFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const network_run& run = shared_network_run();
    sitenet::outputs::write_network_outputs(out.path(), run.settings(), run.succeeded(), run.failed());
    ASSERT_TRUE(out.exists("network.nc"));
  }
  // Runs while out still exists; the directory object is destroyed only with the fixture, after
  // TearDown.
  void TearDown() override { keep_for_inspection(out); }
  // Context for failure messages only, so the exit status of ncdump is not looked at. SCOPED_TRACE
  // builds its message at once, so ncdump runs in passing tests too.
  std::string header() const {
    return run_program("ncdump", "", out.path(), {.arguments = {"-h", out.file("network.nc")}}).out;
  }
  scratch_dir out;
};

TEST_F(NetworkFile, XarrayReadsTheValuesOfTheRankHistogramFiles) {
  SKIP_WITHOUT_CLIENT(xarray_installed(), xarray_missing);
  SCOPED_TRACE("ncdump -h network.nc:\n" + header());
  out.write("dump.py", dump_script);
  const program_result r = run_program(python, "", out.path(), {.arguments = {"dump.py", "network.nc"}});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::string& dump = r.out;

  // Six stations are those with a usable rank histogram file, five hours are the four slots and
  // the pooled 24, and 100 is the number of rank bins.
  EXPECT_NE(dump.find("sizes 6 5 100\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("hours 0 6 12 18 24\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("ranks 1 2 100\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("lon longitude degrees_east\nlat latitude degrees_north\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("attr Conventions: CF-1.8\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("attr date_window: 2001-01 to 2003-12\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("attr null_model: ar1-year\nattr bootstrap_samples: 8\n"), std::string::npos) << dump;
  // 45678 failed in sitebins; 34567's file lacks its pooled line.
  EXPECT_NE(dump.find("attr failed_stations: 45678 34567\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("attr history: sitenet run --template station.param"), std::string::npos) << dump;

  // The names of the station table; the null each station's samples were
  // drawn under, empty where siteboot left no facts, and why it fell back.
  for (const char* fact : {"name 12345: Kahler Asten\n", "name 23456: \n", "null_used 12345: ar1-year\n",
                           "null_used XYZ: ar1\n", "null_used ABC: \n", "tied_share XYZ: 0.25\n",
                           "tied_share 12345: nan\n",
                           "null_fallback XYZ: 2 years: too few for yearly offsets, ar1-year needs at least 3\n",
                           "null_fallback 12345: \n", "rho 12345: 0.625 shrunk\n", "rho XYZ: nan -\n",
                           "grid_not_calibrated 56789: 1 calibrated not_calibrated\n",
                           "grid_not_calibrated 12345: 0 calibrated not_calibrated\n"}) {
    // Each fact carries its newline, so the value is matched to its end: "null_used XYZ: ar1"
    // followed by a newline does not accept ar1-year, and "name 23456: " followed by one demands
    // an empty name.
    EXPECT_NE(dump.find(fact), std::string::npos) << fact << dump;
  }

  const std::map<std::string, decoded_station> stations = decoded_stations(dump);
  ASSERT_EQ(stations.size(), 6u) << dump;
  // These two record that the shared run really holds the special cases. Without them the
  // comparisons of missing values could pass because no such value ever came up.
  bool saw_missing = false, saw_nan = false;
  for (const sitenet::outputs::station_result& s : shared_network_run().succeeded()) {
    // This station is in the list of succeeded ones, but its incomplete file puts it among the
    // failed stations of network.nc, so there are no values to compare.
    if (s.code == "34567") continue;
    SCOPED_TRACE("station " + s.code);
    ASSERT_EQ(stations.count(s.code), 1u) << dump;
    const decoded_station& station = stations.at(s.code);
    const auto text_lines = read_rank_histogram_lines(read_file(s.dir / "rank_histograms.txt"));
    // Four slots and the pooled line; the assertion also guards the access to text_lines[0] below.
    ASSERT_EQ(text_lines.size(), 5u);
    expect_same("lon", station.lon, text_lines[0].lon);
    expect_same("lat", station.lat, text_lines[0].lat);
    for (const rank_histogram_line& line : text_lines) {
      SCOPED_TRACE("hour " + std::to_string(line.hour));
      ASSERT_EQ(station.hours.count(line.hour), 1u);
      const decoded_hour& h = station.hours.at(line.hour);
      EXPECT_EQ(h.count, line.count);
      if (line.count == 0) {
        // Nothing counted, nothing to test: both missing whatever the line holds.
        EXPECT_TRUE(std::isnan(h.msd)) << h.msd;
        EXPECT_TRUE(std::isnan(h.p_value)) << h.p_value;
      } else {
        expect_same("msd", h.msd, line.msd);
        expect_same("p_value", h.p_value, line.p_value);
      }
      ASSERT_EQ(h.freq.size(), 100u);
      for (std::size_t j = 0; j < 100; ++j)
        expect_same(("bin " + std::to_string(j + 1)).c_str(), h.freq[j], line.freq[j]);
      // Looks at the raw number of the text file, before decoded() turns it into NaN, so that the
      // two kinds of missing value are told apart.
      saw_missing = saw_missing || line.msd == -9990000.0;
      saw_nan = saw_nan || std::isnan(line.p_value);
    }
  }
  EXPECT_TRUE(saw_missing) << "the run should hold an hour without values";
  ASSERT_EQ(stations.count("67890"), 1u);
  // A station without a single value keeps its place among the six, with a count of 0 in each
  // hour, and is not moved to the failed ones.
  for (const auto& [hour, h] : stations.at("67890").hours) EXPECT_EQ(h.count, 0) << "hour " << hour;
  EXPECT_TRUE(saw_nan) << "the run should hold a NaN p-value";
}

TEST_F(NetworkFile, GradsOpensItWithSdfopenAndReadsValuesBack) {
  SKIP_WITHOUT_CLIENT(grads_installed(), grads_missing);
  SCOPED_TRACE("ncdump -h network.nc:\n" + header());
  // Station 1 is 12345 (ensemble member 1), hour 6 is Y = 2, rank bin 37 is X = 37.
  const std::string script =
      "'sdfopen network.nc'\nif (rc != 0)\n  say '@@cannot open'\nendif\n"
      "'set gxout print'\n'set prnopts %.9g 10 1'\n'set e 1'\n'set y 2'\n'set x 1'\n"
      "say '@@p_value'\n'd p_value'\nsay result\nsay '@@count'\n'd count'\nsay result\n"
      "'set x 37'\nsay '@@bin 37'\n'd frequency'\nsay result\n"
      "'set e 2'\n'set y 3'\nsay '@@msd of an hour without values'\n'd msd'\nsay result\n'quit'\n";
  // GrADS warns once that count has no fill value; the values follow.
  std::string output = run_grads(out, script);
  const std::string warning = "Warning: value for primary undef attribute \"_FillValue\" not found\n";
  // Each pass cuts out one warning together with its newline and searches again from the start.
  // The text shrinks every time, so the loop ends once no warning is left, and the values can then
  // be read without warning lines between them.
  for (std::size_t at; (at = output.find(warning)) != std::string::npos;) output.erase(at, warning.size());
  ASSERT_EQ(output.find("@@cannot open"), std::string::npos) << output;

  // Relies on 12345 being the first of the succeeded stations, as it is ensemble member 1 in the
  // script.
  const auto text_lines =
      read_rank_histogram_lines(read_file(shared_network_run().succeeded()[0].dir / "rank_histograms.txt"));
  // Y = 2 counts from 1 and text_lines from 0, so both mean the second hour. The check makes sure
  // that it is hour 6 before values are compared.
  ASSERT_EQ(text_lines.at(1).hour, 6);
  expect_same_values("p_value", printed_values(output, "p_value"), {text_lines[1].p_value});
  expect_same_values("count", printed_values(output, "count"), {text_lines[1].count});
  // Bin 37 has index 36, as the bins count from 1.
  expect_same_values("bin 37", printed_values(output, "bin 37"), {text_lines[1].freq[36]});
  // Member 2 at Y = 3, which is hour 12, has no values. GrADS prints the file's missing-value
  // number itself, where xarray gives NaN.
  expect_same_values("msd of an hour without values", printed_values(output, "msd of an hour without values"),
                     {-9990000.0});
}

// The q-values as xarray reads them: per hour the chosen adjustment of the
// p-values used, which are (b + 1) / (N + 1) of the 8 samples where counted,
// and missing where the hour has no values.
constexpr const char* q_value_script = R"py(
import math, sys
import xarray as xr
ds = xr.open_dataset(sys.argv[1])
print('fdr', ds.attrs['fdr_method'])
for s in range(ds.sizes['station']):
    st = ds.isel(station=s)
    for k in range(ds.sizes['hour']):
        h = st.isel(hour=k)
        print(k, int(h['count']), repr(float(h['p_value_used'])), repr(float(h['tail_estimate'])),
              repr(float(h['q_value'])))
)py";

// Recomputes the q-values from the p-values in the dump and compares them with those in the file.
// Values are grouped by hour index, because the adjustment runs over the stations of one hour, not
// over all tests of the network.
void expect_adjusted(const std::string& dump, common::fdr_method method) {
  std::map<int, std::vector<double>> p, q;
  for (const std::string& line : lines(dump)) {
    const std::vector<std::string> w = words(line);
    // Value lines have exactly five words; the fdr line has two and is passed over.
    if (w.size() != 5) continue;
    const int hour = std::stoi(w[0]);
    const double used = std::stod(w[2]);
    // An hour without values has neither p nor q, and it is left out of the group: counting it as
    // a test would make the adjustment of the other stations stricter.
    if (std::stoi(w[1]) == 0) {
      EXPECT_TRUE(std::isnan(used) && std::isnan(std::stod(w[4]))) << line;
      continue;
    }
    if (!std::isnan(used)) {
      EXPECT_EQ(std::stod(w[3]), 0.0) << "8 samples reach these MSDs: " << line;
      // With 8 samples p is (b + 1) / 9, so p times 9 has to be a whole number: b = 2 gives p =
      // 0.3333 and a product of 3. The tolerance leaves room for rounding in the stored value.
      const double b_plus_1 = used * 9.0;
      EXPECT_NEAR(b_plus_1, std::round(b_plus_1), 1e-5) << line;
    }
    // A NaN p-value of an hour with values is pushed as well. Dropping it from one list alone
    // would shift the stations against each other; q_values gets it and its result says where NaN
    // is expected.
    p[hour].push_back(used);
    q[hour].push_back(std::stod(w[4]));
  }
  // One group for each of the five hours; a missing one would mean that no station had values
  // there, and the loop below would pass it by in silence.
  ASSERT_EQ(p.size(), 5u) << dump;
  for (const auto& [hour, values] : p) {
    SCOPED_TRACE("hour index " + std::to_string(hour));
    const std::vector<double> want = common::q_values(values, method);
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (std::isnan(want[i])) {
        EXPECT_TRUE(std::isnan(q[hour][i]));
      } else {
        EXPECT_NEAR(q[hour][i], want[i], 1e-6);
      }
    }
  }
}

TEST_F(NetworkFile, QValuesAdjustThePValuesOfEachHourOverTheStations) {
  SKIP_WITHOUT_CLIENT(xarray_installed(), xarray_missing);
  out.write("q.py", q_value_script);
  const program_result bh = run_program(python, "", out.path(), {.arguments = {"q.py", "network.nc"}});
  ASSERT_EQ(bh.exit_status, 0) << bh.err;
  EXPECT_NE(bh.out.find("fdr benjamini-hochberg\n"), std::string::npos) << bh.out;
  expect_adjusted(bh.out, common::fdr_method::benjamini_hochberg);

  // A copy, so the change of method does not reach the shared run's settings that other tests use.
  sitenet::outputs::network_settings settings = shared_network_run().settings();
  settings.fdr = common::fdr_method::benjamini_yekutieli;
  // A second directory, because both calls write a network.nc.
  scratch_dir by_dir;
  sitenet::outputs::write_network_outputs(by_dir.path(), settings, shared_network_run().succeeded(),
                                          shared_network_run().failed());
  by_dir.write("q.py", q_value_script);
  const program_result by = run_program(python, "", by_dir.path(), {.arguments = {"q.py", "network.nc"}});
  ASSERT_EQ(by.exit_status, 0) << by.err;
  EXPECT_NE(by.out.find("fdr benjamini-yekutieli\n"), std::string::npos) << by.out;
  // Benjamini-Yekutieli multiplies the Benjamini-Hochberg values by 1 + 1/2 + ... + 1/m, limited
  // to 1. For m = 5 stations the factor is about 2.28, far beyond the tolerance of 1e-6, so a file
  // adjusted by the wrong method is noticed unless its values are at the limit.
  expect_adjusted(by.out, common::fdr_method::benjamini_yekutieli);
}

}  // namespace

namespace {

// Stands outside the fixture because it writes its outputs from its own lists. With no station to
// describe, network.nc still has to open in xarray and the report still has to list what failed.
TEST(NetworkFileWithoutStations, EveryStationFailedAndTheOutputsSaySo) {
  SKIP_WITHOUT_CLIENT(xarray_installed(), xarray_missing);
  const network_run& run = shared_network_run();
  scratch_dir out;
  // Each entry holds the station code, the program that stopped, its exit status and its message.
  // The second message contains <, > and & on purpose, for the check of the HTML page.
  const std::vector<sitenet::outputs::failed_station> failed{
      {"11111", {"sitebins", 1, "sitebins: cannot open infile 'a.txt'"}},
      {"BAD", {"siteboot", 2, "siteboot: <no samples> & more"}}};
  sitenet::outputs::write_network_outputs(out.path(), run.settings(), {}, failed);
  out.write("dump.py", dump_script);
  const program_result r = run_program(python, "", out.path(), {.arguments = {"dump.py", "network.nc"}});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  // The station dimension has length 0 while hour and rank keep their sizes, so the loop over
  // stations in the script prints nothing.
  EXPECT_NE(r.out.find("sizes 0 5 100\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("attr failed_stations: 11111 BAD\n"), std::string::npos) << r.out;
  const std::string page = out.read("report.html");
  // The message has to appear escaped; put in as it is, "<no samples>" would be read as a tag and
  // vanish from the displayed page.
  EXPECT_NE(page.find("<tr><td>BAD</td><td>siteboot</td><td class=num>2</td><td>siteboot: &lt;no samples&gt; &amp; "
                      "more</td></tr>"),
            std::string::npos);
}

}  // namespace

}  // namespace tests
