/*
 * Feeds joined rank histogram files, built as text in memory, to the reader and checks the station
 * list and hourly counts it fills. station_file writes one station's part, a test strings several
 * together, and read_text takes the same steps for each: clear the list, pass over the first line,
 * build the hour set, read. The p-values are computed from station number and hour, so a value
 * stored under the wrong station or hour shows up as a mismatch.
 */
#include "sitepool/joined_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/run_error.h"
#include "tests/sitepool/pool_lines.h"

namespace sitepool {

namespace {

// Holds the results on the heap, so that handing a reading back from read_text costs two pointers
// at most, whatever the size of the station list and statistics.
struct reading {
  std::unique_ptr<station_list> stations = std::make_unique<station_list>();
  std::unique_ptr<pooled_statistics> stats = std::make_unique<pooled_statistics>();
};

// Nothing opens "joined.txt": the text comes from memory and the name serves the error messages,
// which the tests compare word for word.
parameters params_for(std::int32_t hour1, std::int32_t hour2, std::int32_t hour_step, bool l_code_in_char = false) {
  parameters params;
  common::assign_text(params.infile, "joined.txt");
  params.nbins_p = 20;
  params.hour1 = hour1;
  params.hour2 = hour2;
  params.hour_step = hour_step;
  params.l_code_in_char = l_code_in_char;
  return params;
}

reading read_text(const std::string& text, const parameters& params) {
  reading result;
  // Has to come before reading: slots that no line fills keep the missing value set here, and the
  // tests look for it at hours that were not selected.
  clear_stations(*result.stations, params.miss);
  common::text_source source = common::text_source::from_text(text);
  pass_over_first_line(source, params.infile.trimmed());
  const common::hour_set hours = common::build_hour_set(params.hour1, params.hour2, params.hour_step, 24);
  read_joined_file(source, params, hours, *result.stations, *result.stats);
  return result;
}

// As an example, number 2 at hour 6 gives (200 + 6) / 1000 = 0.206. Numbers that differ within a
// test keep all p-values apart, as the hour never reaches 100.
struct station {
  const char* field;  // as it stands in the file
  float lon, lat;
  int number;  // gives the p-values: (100 * number + hour) / 1000
};

// One division of exact integers: the float nearest the decimal, as read back.
float p_of(const station& s, int hour) { return static_cast<float>(s.number * 100 + hour) / 1000.0f; }

// A station's rank histogram file: header, hours 0, 6, 12, 18 and the pooled
// line, less the hour given as `lacking`.
std::string station_file(const station& s, bool l_code_in_char, int lacking = -1) {
  std::string text = tests::header_line(l_code_in_char);
  for (const int hour : {0, 6, 12, 18, 24}) {
    // The default of -1 equals none of the five hours, so a complete file has its header and five
    // data lines.
    if (hour == lacking) continue;
    text += tests::data_line(s.field, s.lon, s.lat, hour, 40, p_of(s, hour), tests::frequencies(0.01f));
  }
  return text;
}

// The codes must stay 101, 202, 303, because a test computes them as 101 * (s + 1). The
// coordinates are exact binary fractions, so they can be compared with EXPECT_EQ after the way
// through text.
const station integer_stations[] = {
    {"   101", 10.5f, 50.25f, 1},
    {"   202", -3.75f, 40.5f, 2},
    {"   303", 100.125f, -20.0f, 3},
};

TEST(ReadJoinedFile, CompleteStationsWithEachHourSet) {
  // Each station brings its own header. The first is passed over as the first line of the file;
  // the other two stand between data lines, and the reader has to get past them itself.
  std::string joined;
  for (const station& s : integer_stations) joined += station_file(s, false);

  struct row {
    const char* name;
    std::int32_t hour1, hour2, hour_step;
    std::int32_t n_lines;
    std::vector<int> selected;
  };
  // n_lines counts lines at selected hours only, three stations times the hours: 0 to 18 by 6
  // gives 3 * 4 = 12, 0 to 24 by 12 gives 3 * 3 = 9. Counting down from 24 selects the same hours
  // as counting up, and 18 to 0 with a positive step selects none.
  const row rows[] = {
      {"0 to 24 by 6, pooled lines along", 0, 24, 6, 15, {0, 6, 12, 18, 24}},
      {"0 to 18 by 6, pooled lines passed over", 0, 18, 6, 12, {0, 6, 12, 18}},
      {"24 down to 0", 24, 0, -6, 15, {0, 6, 12, 18, 24}},
      {"0 to 24 by 12", 0, 24, 12, 9, {0, 12, 24}},
      {"one hour", 12, 12, 6, 3, {12}},
      {"pooled line alone", 24, 24, 1, 3, {24}},
      {"empty set", 18, 0, 6, 0, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const reading result = read_text(joined, params_for(r.hour1, r.hour2, r.hour_step));
    const station_list& got = *result.stations;
    EXPECT_EQ(got.n_lines, r.n_lines);
    // With no hour selected no line counts, so no station is entered either.
    const std::int32_t n_stations = r.selected.empty() ? 0 : 3;
    ASSERT_EQ(got.n_stations, n_stations);
    for (std::int32_t s = 0; s < n_stations; ++s) {
      const station& expected = integer_stations[s];
      SCOPED_TRACE(expected.field);
      EXPECT_EQ(got.stn_code[s], 101 * (s + 1));
      EXPECT_EQ(got.stn_lon[s], expected.lon);
      EXPECT_EQ(got.stn_lat[s], expected.lat);
      // Goes through all 25 slots, not just the selected ones, so a p-value stored at a wrong hour
      // is caught as well.
      for (int hour = 0; hour <= 24; ++hour) {
        const bool selected = std::find(r.selected.begin(), r.selected.end(), hour) != r.selected.end();
        const bool in_file = hour % 6 == 0;
        EXPECT_EQ(got.p_value[hour][s], selected && in_file ? p_of(expected, hour) : common::preset_miss) << "hour " << hour;
      }
    }
    for (int hour = 0; hour <= 24; ++hour) {
      const bool selected = std::find(r.selected.begin(), r.selected.end(), hour) != r.selected.end();
      EXPECT_EQ(result.stats->n_per_hour[hour], selected ? 3 : 0) << "hour " << hour;
    }
  }
}

// Text codes are replaced by 1, 2, 3 in order of appearance. KLM stands first and third with other
// coordinates, and must give two stations, not one found again by its name.
TEST(ReadJoinedFile, TextCodesGiveSequenceNumbers) {
  const station stations[] = {
      {"KLM", 1.0f, 2.0f, 1},
      {"AB ", 3.0f, 4.0f, 2},
      {"KLM", 5.0f, 6.0f, 3},
  };
  std::string joined;
  for (const station& s : stations) joined += station_file(s, true);
  const reading result = read_text(joined, params_for(0, 24, 6, true));
  ASSERT_EQ(result.stations->n_stations, 3);
  EXPECT_EQ(result.stations->n_lines, 15);
  for (std::int32_t s = 0; s < 3; ++s) {
    EXPECT_EQ(result.stations->stn_code[s], s + 1);
    EXPECT_EQ(result.stations->stn_lon[s], stations[s].lon);
    EXPECT_EQ(result.stations->p_value[24][s], p_of(stations[s], 24));
  }
}

// Counting alone would put the third station's hour-0 line into the second
// station, and file every later p-value under its neighbour's code.
TEST(ReadJoinedFile, StationLackingALineDoesNotShiftTheStationsAfterIt) {
  struct row {
    const char* name;
    bool l_code_in_char;
    station first, lacking, last;
  };
  // Each row leaves a different field to mark where the second station ends: the code in the first
  // two, then the longitude alone (3.0 to 3.5), then the latitude alone (4.0 to 4.5).
  const row rows[] = {
      {"integer codes", false, integer_stations[0], integer_stations[1], integer_stations[2]},
      {"text codes", true, {"ABC", 1.0f, 2.0f, 1}, {"DEF", 3.0f, 4.0f, 2}, {"GHI", 5.0f, 6.0f, 3}},
      {"same code, other longitude", false, {"    11", 1.0f, 2.0f, 1}, {"    22", 3.0f, 4.0f, 2},
       {"    22", 3.5f, 4.0f, 3}},
      {"same code, other latitude", true, {"ABC", 1.0f, 2.0f, 1}, {"DEF", 3.0f, 4.0f, 2}, {"DEF", 3.0f, 4.5f, 3}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string joined =
        station_file(r.first, r.l_code_in_char) + station_file(r.lacking, r.l_code_in_char, 6) +
        station_file(r.last, r.l_code_in_char);
    const reading result = read_text(joined, params_for(0, 24, 6, r.l_code_in_char));
    const station_list& got = *result.stations;
    // 5 + 4 + 5 lines, as the middle station has none for hour 6.
    EXPECT_EQ(got.n_lines, 14);
    ASSERT_EQ(got.n_stations, 3);
    const station* expected[] = {&r.first, &r.lacking, &r.last};
    for (std::int32_t s = 0; s < 3; ++s) {
      SCOPED_TRACE(expected[s]->field);
      // Text codes become the sequence number; integer codes keep their value, and stoi skips the
      // leading blanks, so "    22" gives 22.
      const std::int32_t code = r.l_code_in_char ? s + 1 : std::stoi(expected[s]->field);
      EXPECT_EQ(got.stn_code[s], code);
      EXPECT_EQ(got.stn_lon[s], expected[s]->lon);
      EXPECT_EQ(got.stn_lat[s], expected[s]->lat);
      for (const int hour : {0, 6, 12, 18, 24}) {
        // The gap has to stay with the second station at hour 6, as the missing value, while its
        // hours 12 to 24 still land in their own slots.
        const float p = s == 1 && hour == 6 ? common::preset_miss : p_of(*expected[s], hour);
        EXPECT_EQ(got.p_value[hour][s], p) << "hour " << hour;
      }
    }
    EXPECT_EQ(result.stats->n_per_hour[6], 2);
    EXPECT_EQ(result.stats->n_per_hour[0], 3);
  }
}

// With equal code, longitude and latitude nothing marks the boundary. Only the number of selected
// hours, 5, splits the 10 lines into two stations.
TEST(ReadJoinedFile, IdenticalStationFieldsAreGroupedByCounting) {
  const station same = integer_stations[0];
  const reading result = read_text(station_file(same, false) + station_file(same, false), params_for(0, 24, 6));
  EXPECT_EQ(result.stations->n_stations, 2);
  EXPECT_EQ(result.stations->n_lines, 10);
}

TEST(ReadJoinedFile, RecordWithoutValuesCountsButDoesNotContribute) {
  const float nan = std::nanf("");
  struct row {
    const char* name;
    int total_number;
    float first_frequency;
  };
  // Each row spoils one thing in the hour-0 record: the total number, or the first frequency. The
  // other fields stay good, including a p-value of 0.25 that must not be stored.
  const row rows[] = {
      {"total number 0", 0, 0.01f},
      {"first frequency missing", 40, common::preset_miss},
      {"first frequency beyond miss", 40, -9999999.0f},
      {"first frequency NaN", 40, nan},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string joined = tests::header_line(false) +
                               tests::data_line("    77", 7.0f, 8.0f, 0, r.total_number, 0.25f,
                                         tests::frequencies(0.01f, {{1, r.first_frequency}})) +
                               tests::data_line("    77", 7.0f, 8.0f, 24, 40, 0.5f, tests::frequencies(0.01f));
    const reading result = read_text(joined, params_for(0, 24, 24));
    EXPECT_EQ(result.stations->n_lines, 2);
    ASSERT_EQ(result.stations->n_stations, 1);
    EXPECT_EQ(result.stations->stn_code[0], 77);
    EXPECT_EQ(result.stations->p_value[0][0], common::preset_miss);
    EXPECT_EQ(result.stations->p_value[24][0], 0.5f);
    EXPECT_EQ(result.stats->n_per_hour[0], 0);
    EXPECT_EQ(result.stats->q_pooled[0][1], 0.0f);
    EXPECT_EQ(result.stats->p_le_05[0], 0.0f);
    EXPECT_EQ(result.stats->n_per_hour[24], 1);
  }
}

TEST(ReadJoinedFile, FreeFormatLinesAndRecordsPassedOver) {
  const std::string line_a = tests::data_line("     5", 1.0f, 2.0f, 24, 10, 0.125f, tests::frequencies(0.01f));
  const std::string line_b = tests::data_line("     6", 3.0f, 4.0f, 24, 10, 0.375f, tests::frequencies(0.01f));
  // A data line split over two lines, after its first 50 values.
  std::size_t cut = 0;
  // Each turn skips blanks and then moves to the end of the next value, so cut ends on the blank
  // after value 50. The second half then starts with that blank and no number is torn apart.
  for (int values = 0; values < 50; ++values) {
    cut = line_b.find_first_not_of(' ', cut);
    cut = line_b.find(' ', cut);
  }
  // Only stations 5 and 6 may come through. The very first line is good data and is dropped all
  // the same, and the bad record stands right before the split one, so the reader must pick up
  // again at the next line. The last record has 9 values and finds no more before the text ends.
  const std::string joined =
      tests::data_line("     1", 0.0f, 0.0f, 24, 10, 0.0f, tests::frequencies(0.01f))  // first line: passed over
      + "\n" + line_a + tests::header_line(false) +
      tests::data_line("     9", 0.0f, 0.0f, 25, 10, 0.0f, tests::frequencies(0.01f)) +  // hour outside 0..24
      tests::data_line("     9", 0.0f, 0.0f, -1, 10, 0.0f, tests::frequencies(0.01f)) +
      tests::data_line("     9", 0.0f, 0.0f, 99999, 10, 0.0f, tests::frequencies(0.01f)) +
      " 12 1.0 2.0 24.5 10 0.5 0.5 100*0.01\n" +  // bad: hour with a decimal point
      line_b.substr(0, cut) + "\n" + line_b.substr(cut) +
      " 13 1.0 2.0 24 10 0.5 0.5 0.01 0.01\n";  // cut short by the end of the file
  const reading result = read_text(joined, params_for(24, 24, 1));
  EXPECT_EQ(result.stations->n_lines, 2);
  ASSERT_EQ(result.stations->n_stations, 2);
  EXPECT_EQ(result.stations->stn_code[0], 5);
  EXPECT_EQ(result.stations->stn_code[1], 6);
  EXPECT_EQ(result.stations->p_value[24][0], 0.125f);
  EXPECT_EQ(result.stations->p_value[24][1], 0.375f);
}

TEST(ReadJoinedFile, StationLimit) {
  std::string joined = "header\n";
  // "100*0.01" is a repeat count, one hundred values of 0.01. With the pooled hour alone selected
  // each station needs a single line, so lines and stations grow together.
  for (int s = 1; s <= max_stations; ++s) joined += std::to_string(s) + " 1.0 2.0 24 10 0.5 0.5 100*0.01\n";
  const reading full = read_text(joined, params_for(24, 24, 1));
  EXPECT_EQ(full.stations->n_stations, max_stations);
  // The last slot, index max_stations - 1, has to be filled: exactly the limit is still accepted.
  EXPECT_EQ(full.stations->p_value[24][max_stations - 1], 0.5f);

  // One station more must stop the read. The message below spells out 10000, so it has to change
  // together with max_stations.
  joined += "10001 1.0 2.0 24 10 0.5 0.5 100*0.01\n";
  try {
    read_text(joined, params_for(24, 24, 1));
    FAIL() << "no run_error";
  } catch (const common::run_error& e) {
    EXPECT_STREQ(e.what(), "infile 'joined.txt' holds more than 10000 stations, the limit");
  }
}

TEST(PassOverFirstLine, EmptyFileIsRefused) {
  common::text_source empty = common::text_source::from_text("");
  try {
    // The function gets the name as an argument, as the source made from text has no file behind
    // it. A text without even a first line is refused here, before any record is read.
    pass_over_first_line(empty, "joined.txt");
    FAIL() << "no run_error";
  } catch (const common::run_error& e) {
    EXPECT_STREQ(e.what(), "infile 'joined.txt' is empty");
  }
}

}  // namespace

}  // namespace sitepool
