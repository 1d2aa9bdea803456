// The p-value maps: the class of a p-value, the extent of a map, and the maps
// of a run drawn by the real GrADS.
#include "sitenet/outputs/p_value_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "tests/grads/grads_session.h"
#include "tests/sitenet/outputs/network_run.h"

namespace tests {

namespace {

using sitenet::outputs::p_value_class;

// Thresholds are inclusive, and a p-value takes the smallest one it does not exceed: 0.0011 is
// above 0.001 but not above 0.01, so it is below_001. The last rows pair p = 0, otherwise the
// strongest class, with a zero count or missing frequencies, to show that missing data wins over
// the p-value.
TEST(PValueClass, TheFirstThresholdThatThePValueDoesNotPass) {
  const float miss = -9990000.0f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    std::int32_t count;
    float first_bin;
    float p;
    p_value_class expected;
  };
  const row rows[] = {
      // count  first bin  p          class
      {100, 0.01f, 0.0f, p_value_class::below_0001},
      {100, 0.01f, 0.001f, p_value_class::below_0001},  // the threshold itself belongs to its class
      {100, 0.01f, 0.0011f, p_value_class::below_001},
      {100, 0.01f, 0.01f, p_value_class::below_001},
      {100, 0.01f, 0.05f, p_value_class::below_005},
      {100, 0.01f, 0.050001f, p_value_class::above_005},
      {100, 0.01f, 1.0f, p_value_class::above_005},
      {100, 0.01f, nan, p_value_class::no_data},  // no bootstrap samples
      {100, 0.01f, miss, p_value_class::no_data},
      {0, miss, 0.0f, p_value_class::no_data},    // an hour without values
      {100, miss, 0.0f, p_value_class::no_data},  // the pooled line of a station with such an hour
  };
  for (const row& r : rows) {
    SCOPED_TRACE("count " + std::to_string(r.count) + ", p " + std::to_string(r.p));
    sitenet::outputs::hour_result hour;
    hour.count = r.count;
    // All bins get the same value, so a row with miss here looks like a line whose frequencies
    // were never computed.
    hour.freq.fill(r.first_bin);
    hour.p_value = r.p;
    EXPECT_EQ(sitenet::outputs::classify_p_value(hour, miss), r.expected);
  }
}

sitenet::outputs::station_row at(float lon, float lat) {
  sitenet::outputs::station_row s;
  s.lon = lon;
  s.lat = lat;
  return s;
}

// Stations spanning 20 by 10 degrees get margins of 2 and 1, hence -2 to 22 and 39 to 51. A side
// that is too short is widened about its centre, then shifted if it crosses a pole: 72 degrees of
// longitude need 24 of latitude, 85 - 12 to 85 + 12 is 73 to 97, and moving that down by 7 gives
// 66 to 90.
TEST(MapExtent, TheStationsWithAMarginOfATenthAndAtLeastOneDegree) {
  struct row {
    const char* name;
    std::vector<sitenet::outputs::station_row> stations;
    sitenet::outputs::map_extent expected;
  };
  const row rows[] = {
      {"20 by 10 degrees", {at(0, 40), at(20, 50)}, {-2, 22, 39, 51}},
      {"one station: 4 degrees around it", {at(10, 50)}, {7, 13, 47, 53}},
      {"near the pole: cut at 90", {at(0, 80), at(20, 89)}, {-2, 22, 79, 90}},
      // At most 3:1, the short side grown about its centre and kept within the poles.
      {"near the pole, 48 by 11 degrees: 48 by 16", {at(0, 80), at(40, 89)}, {-4, 44, 74, 90}},
      {"around the globe: 360 by 120 degrees", {at(-180, 0), at(180, 10)}, {-180, 180, -55, 65}},
      {"along a parallel: 36 by 12 degrees", {at(0, 45), at(30, 45)}, {-3, 33, 39, 51}},
      {"along a meridian: 12 by 36 degrees", {at(10, 0), at(10, 30)}, {4, 16, -3, 33}},
      {"along a parallel near the pole: 72 by 24, moved off the pole", {at(0, 85), at(60, 85)}, {-6, 66, 66, 90}},
      {"no usable position: the globe", {at(-9990000.0f, -9990000.0f)}, {-180, 180, -90, 90}},
      {"none at all: the globe", {}, {-180, 180, -90, 90}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const sitenet::outputs::map_extent e = sitenet::outputs::network_extent(r.stations);
    EXPECT_NEAR(e.lon1, r.expected.lon1, 1e-9);
    EXPECT_NEAR(e.lon2, r.expected.lon2, 1e-9);
    EXPECT_NEAR(e.lat1, r.expected.lat1, 1e-9);
    EXPECT_NEAR(e.lat2, r.expected.lat2, 1e-9);
    const double width = e.lon2 - e.lon1;
    const double height = e.lat2 - e.lat1;
    // Checked for every row, including those whose expected numbers were not chosen for the ratio;
    // the small term absorbs floating-point rounding.
    EXPECT_LE(std::max(width, height), sitenet::outputs::max_side_ratio * std::min(width, height) + 1e-9);
  }
}

sitenet::outputs::station_row named_at(const std::string& code, float lon, float lat) {
  sitenet::outputs::station_row s = at(lon, lat);
  s.code = code;
  return s;
}

// Offsets are in page inches from each station's own position. Stations sharing a place sit on a
// ring of radius 0.2, and a code starts 0.13 further out than its marker, so a marker at 0.2 has
// its code at 0.33. The code is left-justified on the right side and right-justified on the left,
// so that it runs away from the ring.
TEST(MarkerPlaces, StationsAtTheSamePlaceShareARingWithTheirCodesOutward) {
  // 24 by 12 degrees: 9.4 / 24 inches a degree on the page.
  const sitenet::outputs::map_extent extent{-2, 22, 39, 51};
  struct expected_place {
    double dx, dy, label_dx;
    char justification;
  };
  struct row {
    const char* name;
    std::vector<sitenet::outputs::station_row> stations;
    std::vector<expected_place> expected;
  };
  // Three stations stand at 60, 180 and 300 degrees, so the two on the right are 0.1 across and
  // about 0.173 above or below the centre.
  const double high = 0.2 * std::sin(std::numbers::pi / 3);
  const double out = 0.2 * std::cos(std::numbers::pi / 3);
  const row rows[] = {
      {"a station alone: at its place, its code above on the right", {at(10, 45)}, {{0, 0, 0.13, 'l'}}},
      {"two apart: each at its place", {at(10, 45), at(11, 45)}, {{0, 0, 0.13, 'l'}, {0, 0, 0.13, 'l'}}},
      {"two at one place: right and left of it",
       {at(10, 45), at(10, 45)},
       {{0.2, 0, 0.33, 'l'}, {-0.2, 0, -0.33, 'r'}}},
      {"three: two on the right, one on the left",
       {at(10, 45), at(10, 45), at(10, 45)},
       {{out, high, out + 0.13, 'l'}, {-0.2, 0, -0.33, 'r'}, {out, -high, out + 0.13, 'l'}}},
      {"a hundredth of a degree apart: one place, the ring about the first",
       {at(10, 45), at(10.01f, 45)},
       {{0.2, 0, 0.33, 'l'}, {-0.2 - 0.01 * 9.4 / 24, 0, -0.33 - 0.01 * 9.4 / 24, 'r'}}},
      {"a station without a position stays out of the ring",
       {at(10, 45), at(-9990000.0f, -9990000.0f), at(10, 45)},
       {{0.2, 0, 0.33, 'l'}, {0, 0, 0.13, 'l'}, {-0.2, 0, -0.33, 'r'}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<sitenet::outputs::marker_place> places = sitenet::outputs::place_markers(r.stations, extent);
    // Fatal, because the loop below indexes both lists by the same number.
    ASSERT_EQ(places.size(), r.expected.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
      SCOPED_TRACE("station " + std::to_string(i));
      // The tolerance must stay well below 0.0039 inches, the page distance of a hundredth of a
      // degree (0.01 * 9.4 / 24), or the row with two nearly equal positions would prove nothing.
      EXPECT_NEAR(places[i].dx, r.expected[i].dx, 1e-4);
      EXPECT_NEAR(places[i].dy, r.expected[i].dy, 1e-4);
      EXPECT_NEAR(places[i].label_dx, r.expected[i].label_dx, 1e-4);
      EXPECT_EQ(places[i].justification, r.expected[i].justification);
    }
  }
}

// All stations have the same position, so their offsets share one origin and can be compared
// directly as page distances.
TEST(MarkerPlaces, UpToTwentyAtOnePlaceNeitherMarkersNorCodesCoverEachOther) {
  const sitenet::outputs::map_extent extent{-2, 22, 39, 51};
  const double marker = 0.17;      // the markers' width on the page
  const double code_height = 0.09;  // the codes' letters
  for (std::size_t n = 2; n <= 20; ++n) {
    SCOPED_TRACE(std::to_string(n) + " stations");
    const std::vector<sitenet::outputs::station_row> stations(n, at(10, 45));
    const std::vector<sitenet::outputs::marker_place> places = sitenet::outputs::place_markers(stations, extent);
    for (std::size_t i = 0; i < n; ++i) {
      // The code starts beside its marker, away from the ring.
      EXPECT_NEAR(std::fabs(places[i].label_dx - places[i].dx), 0.13, 1e-9);
      // The comparison is strict, so a marker straight above or below the centre would have to
      // carry its code on the left.
      EXPECT_EQ(places[i].justification == 'l', places[i].dx > 0) << i;
      for (std::size_t j = i + 1; j < n; ++j) {
        EXPECT_GE(std::hypot(places[i].dx - places[j].dx, places[i].dy - places[j].dy), marker) << i << " " << j;
        // Only codes on the same side can collide, as those on opposite sides run away from each
        // other. On one side their heights must differ by at least 0.09 + 0.05 = 0.14 inches.
        if (places[i].justification == places[j].justification) {
          EXPECT_GE(std::fabs(places[i].label_dy - places[j].label_dy), code_height + 0.05) << i << " " << j;
        }
      }
    }
  }
}

// Width and height from a PNG's header.
std::pair<int, int> png_size(const std::string& png) {
  // A PNG has an 8-byte signature, then the length and type of the header chunk, 4 bytes each, so
  // the width is at byte 16 and the height at byte 20. Shorter or other data gives {0, 0}, which
  // fails the size comparison instead of reading past the end.
  if (png.size() < 24 || png.substr(1, 3) != "PNG") return {0, 0};
  auto big_endian = [&](std::size_t at) {
    // Without the casts, bytes of 128 and above could be sign-extended where char is signed and
    // spoil the sum. A width of 1100 is stored as 0, 0, 4, 76, and 4 * 256 + 76 = 1100.
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  return {big_endian(16), big_endian(20)};
}

TEST(PValueMaps, GradsDrawsOneMapPerHourAndLeavesNoHelperFiles) {
  SKIP_WITHOUT_CLIENT(grads_installed(), grads_missing);
  const network_run& run = shared_network_run();
  scratch_dir out;
  // write_network_outputs stops with GrADS's messages when GrADS reports an error.
  ASSERT_NO_THROW(sitenet::outputs::write_network_outputs(out.path(), run.settings(), run.succeeded(), run.failed()));
  keep_for_inspection(out);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(out.path() / "maps")) {
    files.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so the names are sorted before the comparison.
  std::sort(files.begin(), files.end());
  // The whole listing is compared, so a leftover helper file fails the test just as a missing map
  // does. The map numbered 24 is the pooled one.
  EXPECT_EQ(files, (std::vector<std::string>{"p_value_00.png", "p_value_06.png", "p_value_12.png", "p_value_18.png",
                                             "p_value_24.png"}));
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(png_size(read_file(out.path() / "maps" / name)), std::make_pair(1100, 850));
  }
}

TEST(PValueMaps, GradsDrawsStationsAtTheSamePlaceAndANetworkAlongAParallel) {
  SKIP_WITHOUT_CLIENT(grads_installed(), grads_missing);
  // Three stations at one place (a red marker used to hide a blue one) and
  // two others along a parallel, 30 degrees of longitude by none of latitude.
  sitenet::outputs::network_results network;
  // The results include the pooled entry 24, whereas the settings further down name only the real
  // hour 0; two maps are expected from this.
  network.hours = {0, 24};
  // The first three values belong to the stations at one place and fall into three different
  // classes, so their markers differ in class.
  const float p_values[] = {0.0005f, 0.2f, 0.03f, 0.5f, 0.008f};
  const char* codes[] = {"10637", "10638", "ABC", "20100", "20200"};
  const float lons[] = {8.6f, 8.6f, 8.6f, -10.0f, 20.0f};
  for (std::size_t i = 0; i < 5; ++i) {
    sitenet::outputs::station_row s = named_at(codes[i], lons[i], 50.0f);
    // One result for each entry of network.hours, in the same order.
    s.hours.resize(2);
    for (sitenet::outputs::hour_result& h : s.hours) {
      // A positive count and real frequencies are needed here; otherwise the stations would be
      // classed as no_data whatever their p-values.
      h.count = 1000;
      h.p_value = p_values[i];
      h.freq.fill(0.01f);
    }
    network.stations.push_back(s);
  }
  // A copy, because the shared run is constant and other tests rely on its hours.
  sitenet::outputs::network_settings settings = shared_network_run().settings();
  settings.hours = {0};
  scratch_dir out;
  // Declared outside the assertion because the macro runs its statement in a scope of its own, and
  // the file list is needed afterwards.
  sitenet::outputs::drawn_maps maps;
  ASSERT_NO_THROW(maps = sitenet::outputs::draw_p_value_maps(out.path(), settings, network));
  keep_for_inspection(out);
  ASSERT_EQ(maps.files.size(), 2u);
  for (const auto& file : maps.files) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(png_size(read_file(file)), std::make_pair(1100, 850));
  }
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(out.path() / "maps")) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"p_value_00.png", "p_value_24.png"}));
}

TEST(NetworkOutputs, AFolderThatCannotBeWrittenStopsWithItsName) {
  const network_run& run = shared_network_run();
  scratch_dir out;
  // Several levels are missing, so the file cannot be opened unless the code creates the parents,
  // which the last check rules out.
  const std::filesystem::path missing = out.path() / "no" / "such" / "folder";
  try {
    sitenet::outputs::write_network_outputs(missing, run.settings(), run.succeeded(), run.failed());
    // Reached only when nothing was thrown. An exception that is not a runtime_error passes the
    // handler by, and GoogleTest reports it as a failure.
    FAIL() << "no error";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(std::string(failure.what()).find((missing / "network.nc").string()), std::string::npos) << failure.what();
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace

}  // namespace tests
