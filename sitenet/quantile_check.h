// A station with reference years has each bootstrap sample re-estimate its
// quantiles with siteprep quantiles' estimator (siteboot --reference). That
// null holds only for quantiles that this estimator made: quantiles made
// another way (raw percentiles of a window of days, say) differ from every
// sample's in a way the samples do not share, and the station's p-values come
// out too small. So before its bootstrap, the station's quantile file is
// compared with what the estimator makes of its own series.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "climate/reference_quantiles.h"
#include "common/domain.h"
#include "common/text_source.h"
#include "siteboot/reference_years.h"
#include "sitenet/station_table.h"

namespace sitenet {

// The quantiles of the calendar cells (month, day, hour) that have them, by
// sitebins::quantile_cell.
using calendar_quantiles = std::map<std::size_t, std::array<float, common::n_quantiles>>;

// The cells of a quantile file as sitebins loads them: a record that sitebins
// skips is skipped, the last record of a cell counts, and a record of 28
// February also stands for 29 February unless a later record names that day.
calendar_quantiles read_quantile_cells(common::text_source& file, bool code_in_char);

// Where a quantile file first parts from the estimate, in the file's order
// (month, day, hour).
struct quantile_mismatch {
  std::int32_t month = 0, day = 0, hour = 0;
  std::int32_t quantile = 0;  // 1 to 99; 0 when only one side has the cell
  // The quantile on each side (the first one when only one side has the
  // cell): none in the file without a record of the cell, none estimated
  // without a reference value within the window.
  std::optional<float> in_file, estimated;
  std::size_t values = 0;          // the reference values of the cell's window
};

// Compares the file's cells of the hours (in any order) with the estimated
// ones, each quantile within float rounding of the estimate; the hours not
// given play no part. None when the two agree.
std::optional<quantile_mismatch> first_quantile_mismatch(const calendar_quantiles& in_file,
                                                         const climate::quantiles_of_hours& estimated,
                                                         const std::vector<std::int32_t>& hours);

// Re-estimates the station's quantiles of the hours from its series with the
// reference years and window, and compares its quantile file with them.
// Throws common::run_error naming the first cell that differs and the two
// remedies, or why the estimate cannot be made.
void check_reference_quantiles(const station_entry& station, const std::vector<std::int32_t>& hours,
                               const siteboot::reference_period& period);

}  // namespace sitenet
