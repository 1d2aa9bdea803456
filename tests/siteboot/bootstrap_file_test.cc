/*
 * Checks the text records of bootstrap results in both directions. Tests fill a station, let
 * append_bootstrap_record write one line, then compare its text or parse it with read_free_record
 * through the items from bootstrap_record_items. The boolean given to both functions selects the
 * station's code (true) or number (false) as the first field, so writer and reader must agree on
 * it.
 */
#include "common/bootstrap_msd_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "common/free_record.h"
#include "common/text_source.h"

namespace common {
namespace {

// Both coordinates are exact binary fractions, so their expected text is short and free of
// rounding.
common::station_fields station_with_code(std::string_view code) {
  common::station_fields s;
  common::assign_text(s.code, code);
  s.lon = 8.25f;
  s.lat = -50.125f;
  return s;
}

TEST(BootstrapFile, RecordsHoldTheShortestTextOfEachFloat) {
  common::station_fields numbered;
  numbered.number = 10637;
  numbered.lon = 8.6f;
  numbered.lat = 50.05f;
  // The second value has more digits than a float holds; nine significant digits, 0.012345679, are
  // enough to recover it.
  const std::vector<float> msds{0.1f, 0.0123456789f, -9990000.0f, 1e-7f, 3.0f};
  std::string line;
  append_bootstrap_record(line, numbered, false, 17, msds);
  EXPECT_EQ(line, "10637 8.6 50.05 17 0.1 0.012345679 -9990000 1e-07 3\n");
}

// A code that a bare text item would not give back whole is quoted.
TEST(BootstrapFile, StationCodesReadBackAsWritten) {
  struct row {
    std::string_view code;
    std::string_view written;
  };
  // An inner single quote is doubled inside the quotes, so A'B becomes 'A''B', while a double
  // quote is kept as it is.
  const row rows[] = {
      {"SCN", "SCN"}, {"AB", "AB"}, {"", "''"}, {" AB", "' AB'"}, {"A B", "'A B'"},
      {"A,B", "'A,B'"}, {"A/B", "'A/B'"}, {"2*X", "'2*X'"}, {"A'B", "'A''B'"}, {"\"AB", "'\"AB'"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.code));
    std::string line;
    const common::station_fields station = station_with_code(r.code);
    append_bootstrap_record(line, station, true, 1, std::vector<float>{0.5f, 0.25f});
    EXPECT_EQ(line, std::string(r.written) + " 8.25 -50.125 1 0.5 0.25\n");

    // Read back as sitebins reads a record of a one-hour set.
    common::text_source source = common::text_source::from_text(line);
    common::station_fields read;
    std::int32_t sample = 0;
    std::array<float, 2> msds{};
    // The items refer to read, sample and msds, which must stay alive until the record is read.
    const bootstrap_msd_items items = bootstrap_record_items(read, true, sample, msds);
    ASSERT_EQ(common::read_free_record(source, items.span()), common::record_outcome::ok);
    EXPECT_EQ(read.code.padded(), station.code.padded());
    EXPECT_EQ(sample, 1);
    // The last value is right only if the code was taken as one item; a split code would shift the
    // fields after it.
    EXPECT_EQ(msds[1], 0.25f);
  }
}

TEST(BootstrapFile, EveryFloatReadsBackAsTheSameFloat) {
  std::vector<float> values{0.0f, -0.0f, 1.0f, 0.01f, 99.0f, -9990000.0f, std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
  // Steps of 1.37 give about 88 values over twelve decades, with varied digits rather than round
  // numbers.
  for (float v = 1e-6f; v < 1e6f; v *= 1.37f) values.push_back(v);
  common::station_fields station;
  for (const float v : values) {
    std::string line;
    append_bootstrap_record(line, station, false, 1, std::vector<float>{v});
    common::text_source source = common::text_source::from_text(line);
    common::station_fields read;
    std::int32_t sample = 0;
    float back = 0.0f;
    const bootstrap_msd_items items = bootstrap_record_items(read, false, sample, std::span(&back, 1));
    ASSERT_EQ(common::read_free_record(source, items.span()), common::record_outcome::ok) << line;
    // -0.0f equals 0.0f, so the comparison of values alone would miss a lost minus sign.
    EXPECT_EQ(std::signbit(back), std::signbit(v)) << line;
    EXPECT_EQ(back, v) << line;
  }
}

}  // namespace
}  // namespace common
