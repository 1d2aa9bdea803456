/*
 * Writes quantile records as text, loads that text with the program's own loader and compares what
 * comes back: the counts, the station fields and the cells of the table. One of the three records
 * has month 13, so that reading and storing can be told apart. Quantiles are compared for exact
 * equality, which the text form has to preserve.
 */
#include "sitebins/quantile_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "common/quantile_file.h"
#include "tests/support/test_support.h"

namespace sitebins {

namespace {

std::array<float, common::n_quantiles> rising_from(float base) {
  // Steps of 0.125 keep the quantiles rising: base -4 gives -4, -3.875 and so on up to -4 + 98 *
  // 0.125 = 8.25.
  std::array<float, common::n_quantiles> q{};
  for (std::size_t k = 0; k < q.size(); ++k) q[k] = base + 0.125f * static_cast<float>(k);
  return q;
}

std::array<float, common::n_quantiles> quantiles_of(const quantile_table& table, std::size_t cell) {
  std::array<float, common::n_quantiles> q{};
  std::copy(table.cell_quantiles(cell), table.cell_quantiles(cell) + q.size(), q.begin());
  return q;
}

// What siteprep and the example data write, sitebins loads into the cells
// the records name, 28 February also into 29 February.
TEST(QuantileFileRoundTrip, WrittenRecordsFillTheirCells) {
  const common::quantile_values february{2, 28, 6, rising_from(-4.0f)};
  const common::quantile_values march{3, 1, 0, rising_from(0.1f)};
  // Well formed but for its month: it counts as read yet fills no cell, hence 3 read and 2 stored
  // below.
  common::quantile_values out_of_calendar{13, 1, 0, rising_from(0.0f)};
  std::string text;
  for (const common::quantile_values& record : {february, march, out_of_calendar}) {
    common::append_quantile_record(text, {"727", "-122.25", "47.5"}, record);
  }
  tests::scratch_dir dir;
  parameters p;
  common::assign_text(p.quantile_file, dir.write("quantiles.txt", text));

  const loaded_quantiles loaded = load_quantiles(p);
  EXPECT_EQ(loaded.records_read, 3);
  EXPECT_EQ(loaded.records_stored, 2);
  EXPECT_EQ(loaded.station.number, 727);
  EXPECT_EQ(loaded.station.lon, -122.25f);
  EXPECT_EQ(loaded.station.lat, 47.5f);
  EXPECT_EQ(quantiles_of(loaded.table, quantile_cell(2, 28, 6)), february.q);
  EXPECT_EQ(quantiles_of(loaded.table, quantile_cell(2, 29, 6)), february.q);
  EXPECT_EQ(quantiles_of(loaded.table, quantile_cell(3, 1, 0)), march.q);
  EXPECT_TRUE(loaded.table.is_plain(quantile_cell(3, 1, 0)));
  // No record names hour 6 of this day, so its cell must not pass for plain.
  EXPECT_FALSE(loaded.table.is_plain(quantile_cell(3, 1, 6)));
}

}  // namespace

}  // namespace sitebins
