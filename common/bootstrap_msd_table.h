// The bootstrap MSD file read whole into columns, for the statistics over
// its samples that need more than a count per hour: the tail of an hour's
// MSDs, and the any-hour p-value.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/bootstrap_tail.h"

namespace common {

struct bootstrap_msd_table {
  // columns[k][s]: the MSD of sample s at the k-th hour of the set, in the
  // set's order; the last column is the pooled MSD. Stored as written.
  std::vector<std::vector<float>> columns;
  std::int64_t samples = 0;
};

// Reads the bootstrap MSD file at `path` as sitebins reads it for an hour set
// of `hour_count` hours: per record the station (a three-character code when
// `code_in_char`, else an integer), longitude, latitude, sample number, the
// MSD of each hour and the pooled MSD; a bad record is skipped. Throws
// run_error naming the file ("msd_bootstrap_file") when it cannot be opened or read.
bootstrap_msd_table read_bootstrap_msd_table(std::string_view path, std::int32_t hour_count, bool code_in_char);

// Whether an MSD is missing: NaN, or its magnitude not below that of `miss`
// (sitebins and siteboot write miss for an hour without values).
bool is_missing_msd(double msd, float miss);

// The p-value of each column: `observed` holds the station's MSD of each hour
// of the set and the pooled one, in the table's order. A missing MSD (NaN, or
// its magnitude not below that of `miss`: an hour without values) gets a
// missing p-value (NaN), which q_values leaves out, rather than the 1 that
// sitebins writes. Throws run_error when the sizes differ.
std::vector<p_value_estimate> column_p_values(const bootstrap_msd_table& table, std::span<const float> observed,
                                              float miss, const tail_settings& settings = {});

}  // namespace common
