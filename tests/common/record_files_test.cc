// Round trips of the shared record files: what each writer writes, the
// readers of the other programs read back as the same values, and a file in
// the writer's own form comes out of reading and writing byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/bootstrap_msd_file.h"
#include "common/quantile_file.h"
#include "common/series_file.h"
#include "common/text_source.h"

namespace common {

namespace {

// Steps of 0.1 up from base give each element a value unlike its neighbours, so a quantile shifted
// by one place fails the compare. From -12.5, q[1] is about -12.4 and q[10] about -11.5.
std::array<float, n_quantiles> sample_quantiles(float base) {
  std::array<float, n_quantiles> q{};
  for (std::size_t k = 0; k < q.size(); ++k) q[k] = base + 0.1f * static_cast<float>(k);
  return q;
}

TEST(QuantileFile, RecordsReadBackAsWritten) {
  quantile_values first{1, 1, 0, sample_quantiles(-12.5f)};
  // The extremes go through the text as well: the lowest finite float needs eight digits to come
  // back equal, and 1e-7 brings in a negative exponent.
  first.q[0] = -std::numeric_limits<float>::max();
  first.q[98] = 1e-7f;
  const quantile_values second{2, 29, 18, sample_quantiles(3.0f)};
  std::string text;
  append_quantile_record(text, {"SEA", "-122.3", "47.45"}, first);
  append_quantile_record(text, {"SEA", "-122.3", "47.45"}, second);
  // The 40 characters stop after "-1", the start of the second quantile near -12.4. The compare
  // thus fixes the order of the fields and the form of the extreme value, but not how the rounded
  // 0.1 steps print.
  EXPECT_EQ(text.substr(0, 40), "SEA -122.3 47.45 1 1 0 -3.4028235e+38 -1");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);

  text_source source = text_source::from_text(text);
  // Both records come from the one source, so the second read has to start just where the first
  // ended. Fresh station and read objects each turn keep values of the first record from passing
  // for the second.
  for (const quantile_values& written : {first, second}) {
    station_fields station;
    quantile_values read;
    ASSERT_EQ(read_free_record(source, quantile_items(station, true, read)), record_outcome::ok);
    EXPECT_EQ(station.code.trimmed(), "SEA");
    EXPECT_EQ(station.lon, -122.3f);
    EXPECT_EQ(station.lat, 47.45f);
    EXPECT_EQ(read.month, written.month);
    EXPECT_EQ(read.day, written.day);
    EXPECT_EQ(read.hour, written.hour);
    EXPECT_EQ(read.q, written.q);
  }
  station_fields station;
  quantile_values read;
  // A third read must report the end and not another record, which shows that two reads used up
  // the text.
  EXPECT_EQ(read_free_record(source, quantile_items(station, true, read)), record_outcome::end);
}

TEST(QuantileFile, ReadingAndWritingKeepsTheFile) {
  std::string text = "10637 8.6 50.05 12 31 6";
  // Quarters such as 1.25 are exact in binary, so each float prints as the digits it was read from
  // and the byte compare is fair.
  for (int k = 1; k <= n_quantiles; ++k) text += ' ' + std::to_string(k) + ".25";
  text += '\n';
  text_source source = text_source::from_text(text);
  station_fields station;
  quantile_values read;
  ASSERT_EQ(read_free_record(source, quantile_items(station, false, read)), record_outcome::ok);
  std::string again;
  // With false in the items the station is an integer, found in station.number. The writer takes
  // the station fields as text, so the number is turned back into digits; 10637 has no leading
  // zero to lose.
  append_quantile_record(again, {std::to_string(station.number), "8.6", "50.05"}, read);
  EXPECT_EQ(again, text);
}

TEST(SeriesFile, RecordsReadBackAsWritten) {
  struct row {
    date_hour time;
    float value;
    std::string_view line;
  };
  // Each line is the shortest text that gives the float back: 0.1f is "0.1", not its longer binary
  // expansion. -9990000 stays without an exponent, while 1e-7 gets one of two digits. Dates carry
  // no padding, so year 1 is "1".
  const row rows[] = {
      {{1961, 1, 1, 0}, -3.25f, "1961 1 1 0 -3.25\n"},
      {{2000, 2, 29, 23}, 0.1f, "2000 2 29 23 0.1\n"},
      {{1, 12, 31, 6}, -9990000.0f, "1 12 31 6 -9990000\n"},
      {{2010, 7, 4, 12}, 1e-7f, "2010 7 4 12 1e-07\n"},
      {{2010, 7, 4, 12}, 3.4028235e+38f, "2010 7 4 12 3.4028235e+38\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.line));
    std::string text;
    append_series_record(text, r.time, r.value);
    EXPECT_EQ(text, r.line);

    // Read back by the free-format reader of sitebins, siteboot and sitechart ...
    text_source source = text_source::from_text(text);
    date_hour time{};
    float value = 0.0f;
    time_series_lines lines;
    ASSERT_EQ(read_time_series_record(source, time, value, lines), record_outcome::ok);
    EXPECT_EQ(std::vector<std::int32_t>({time.year, time.month, time.day, time.hour}),
              std::vector<std::int32_t>({r.time.year, r.time.month, r.time.day, r.time.hour}));
    EXPECT_EQ(value, r.value);
    // ... and by the line reader of siteprep.
    date_hour strict{};
    float strict_value = 0.0f;
    // The line reader takes a line without its end, so the newline that the writer added is cut
    // off first.
    ASSERT_TRUE(read_series_line(r.line.substr(0, r.line.size() - 1), strict, strict_value));
    EXPECT_EQ(strict.hour, r.time.hour);
    EXPECT_EQ(strict_value, r.value);
  }
}

TEST(SeriesFile, ValueTextsAreKeptWithADecimalPoint) {
  std::string text;
  // Given text instead of a float, the writer changes the comma to a point and keeps the digits.
  // Going through a float would turn "-0.10" into "-0.1" and lose the closing zero.
  append_series_record(text, {1999, 12, 31, 18}, "12,50");
  append_series_record(text, {2000, 1, 1, 0}, "-0.10");
  EXPECT_EQ(text, "1999 12 31 18 12.50\n2000 1 1 0 -0.10\n");
}

TEST(SeriesFile, LineReaderTakesOneRecordAndNothingElse) {
  struct row {
    std::string_view line;
    bool taken;
    float value;
  };
  // Tabs and runs of blanks part the fields, and blanks may follow the value. A plus sign is taken
  // before the value but not before the year, and the hour must be an integer, so "3.0" is
  // refused. A comma is neither separator nor decimal sign here, nan and inf are no values, and
  // 1e39 is beyond the largest float, about 3.4e38.
  const row rows[] = {
      {"2000 1 2 3 4.5", true, 4.5f},
      {"2000\t1\t2\t3\t+4.5", true, 4.5f},
      {"2000 1 2 3   -4.5  ", true, -4.5f},
      {"2000 1 2 3", false, 0.0f},
      {"2000 1 2 3 4.5 6", false, 0.0f},
      {"2000 1 2 3 4,5", false, 0.0f},
      {"2000,1,2,3,4.5", false, 0.0f},
      {"2000 1 2 3.0 4.5", false, 0.0f},
      {"2000 1 2 3 nan", false, 0.0f},
      {"2000 1 2 3 inf", false, 0.0f},
      {"2000 1 2 3 +", false, 0.0f},
      {"2000 1 2 3 1e39", false, 0.0f},
      {"+2000 1 2 3 4.5", false, 0.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.line));
    date_hour time{};
    float value = 0.0f;
    ASSERT_EQ(read_series_line(r.line, time, value), r.taken);
    if (!r.taken) continue;
    EXPECT_EQ(std::vector<std::int32_t>({time.year, time.month, time.day, time.hour}),
              std::vector<std::int32_t>({2000, 1, 2, 3}));
    EXPECT_EQ(value, r.value);
  }
}

TEST(BootstrapMsdFile, RecordsReadBackAsWritten) {
  station_fields coded;
  // The blank inside the code makes the writer put quotes around it. Without them a free-format
  // read would take A and B as two items, and each later field would move by one.
  assign_text(coded.code, "A B");
  coded.lon = -122.3f;
  coded.lat = 47.45f;
  const std::vector<float> msds{0.012345679f, -9990000.0f, 3.0f};
  std::string text;
  append_bootstrap_record(text, coded, true, 7, msds);
  EXPECT_EQ(text, "'A B' -122.3 47.45 7 0.012345679 -9990000 3\n");

  text_source source = text_source::from_text(text);
  station_fields read;
  std::int32_t sample = 0;
  // The vector has its full length before the items are built on it, here three places for three
  // values.
  std::vector<float> read_msds(msds.size());
  const bootstrap_msd_items items = bootstrap_record_items(read, true, sample, read_msds);
  ASSERT_EQ(read_free_record(source, items.span()), record_outcome::ok);
  EXPECT_EQ(read.code.padded(), coded.code.padded());
  EXPECT_EQ(read.lon, coded.lon);
  EXPECT_EQ(read.lat, coded.lat);
  EXPECT_EQ(sample, 7);
  EXPECT_EQ(read_msds, msds);
}

TEST(BootstrapMsdFile, ReadingAndWritingKeepsTheFile) {
  // The numbers are already in the writer's own form, such as 1e-06 and not 0.000001; another
  // spelling of the same value would not come back byte for byte.
  const std::string text = "10637 8.6 50.05 1 0.01 0.1 -9990000 0.05\n10637 8.6 50.05 2 0.02 0.3 1e-06 0.07\n";
  text_source source = text_source::from_text(text);
  station_fields station;
  std::int32_t sample = 0;
  std::vector<float> msds(4);
  const bootstrap_msd_items items = bootstrap_record_items(station, false, sample, msds);
  std::string again;
  // The items are built once, before the loop, and each read fills station, sample and msds anew
  // through them. A read that fails also ends the loop, but then the text written is too short and
  // the compare shows it.
  while (read_free_record(source, items.span()) == record_outcome::ok) {
    append_bootstrap_record(again, station, false, sample, msds);
  }
  EXPECT_EQ(again, text);
}

}  // namespace

}  // namespace common
