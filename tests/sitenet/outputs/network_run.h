// A small sitenet run directory made by the real sitebins, laid out as the
// runner leaves it, for the tests of the network outputs.
#pragma once

#include <string>
#include <vector>

#include "sitenet/outputs/network_outputs.h"
#include "tests/support/test_support.h"

namespace tests {

// Stations 12345, 23456 and 56789 (integer codes) and ABC and XYZ (text
// codes) over the hours 0, 6, 12, 18: 23456 has no values at 12 UTC, ABC has
// an empty bootstrap MSD file (p-values NaN). Station 34567 ran but its rank histogram
// file lost its pooled line; station 45678 failed in sitebins. Station 67890
// has no values at all (its series ends before the date window). 12345 is
// named "Kahler Asten"; siteboot's facts say that 12345's samples were drawn
// under the null asked for (ar1-year) and that XYZ's fell back to ar1, and
// that 56789's quantiles are on the grid of its values and stay put (not
// calibrated).
class network_run {
 public:
  network_run();

  const scratch_dir& dir() const { return dir_; }
  const sitenet::outputs::network_settings& settings() const { return settings_; }
  const std::vector<sitenet::outputs::station_result>& succeeded() const { return succeeded_; }
  const std::vector<sitenet::outputs::failed_station>& failed() const { return failed_; }

 private:
  scratch_dir dir_;
  sitenet::outputs::network_settings settings_;
  std::vector<sitenet::outputs::station_result> succeeded_;
  std::vector<sitenet::outputs::failed_station> failed_;
};

// The run, made once for a test binary.
const network_run& shared_network_run();

// A data line of a rank histogram file as words: station, lon, lat, hour,
// count, msd, p-value, 100 frequencies.
struct rank_histogram_line {
  std::string station;
  double lon, lat;
  int hour;
  double count, msd, p_value;
  std::vector<double> freq;
};
std::vector<rank_histogram_line> read_rank_histogram_lines(const std::string& text);

// With KEEP_NETWORK_OUTPUTS set to a folder, copies the outputs there for a
// look at them (the maps, the report).
void keep_for_inspection(const scratch_dir& out);

// Fails where CI demands every client, skips with the reason elsewhere.
#define SKIP_WITHOUT_CLIENT(available, reason)                            \
  do {                                                                    \
    if (!(available)) {                                                   \
      if (std::getenv("CI") != nullptr) FAIL() << (reason) << " (in CI)"; \
      GTEST_SKIP() << (reason);                                           \
    }                                                                     \
  } while (0)

}  // namespace tests
