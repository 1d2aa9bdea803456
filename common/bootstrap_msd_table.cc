/*
 * Loads a bootstrap MSD file into one column per hour plus a last one for the pooled MSD, and
 * estimates a p-value for each column. Entry s of every column comes from the same record, so
 * other code can compare hours within a sample.
 */
#include "common/bootstrap_msd_table.h"

#include <cmath>
#include <string>

#include "common/bootstrap_msd_file.h"
#include "common/domain.h"
#include "common/free_record.h"
#include "common/run_error.h"
#include "common/station.h"
#include "common/text_source.h"

namespace common {

bootstrap_msd_table read_bootstrap_msd_table(std::string_view path, std::int32_t hour_count, bool code_in_char) {
  if (hour_count < 0 || hour_count > pooled_hour) {
    throw run_error("an hour set of " + std::to_string(hour_count) + " hours: at most " + std::to_string(pooled_hour));
  }
  const std::size_t msd_count = static_cast<std::size_t>(hour_count) + 1;
  bootstrap_msd_table table;
  table.columns.resize(msd_count);

  station_fields station;
  std::int32_t sample_number = 0;
  std::vector<float> msds(msd_count);
  // The items are bound once to these locals, and each record read overwrites them. The callback
  // therefore copies the MSDs out before the next record, and msds must not be resized while the
  // items are in use.
  const bootstrap_msd_items items = bootstrap_record_items(station, code_in_char, sample_number, msds);

  text_source file(path, "msd_bootstrap_file");
  for_each_record(file, items.span(), [&] {
    for (std::size_t k = 0; k < msd_count; ++k) table.columns[k].push_back(msds[k]);
    table.samples += 1;
  });
  return table;
}

// The test uses magnitudes, so with miss = -999 both 999 and -1200 are missing, while 998.5 is
// not.
bool is_missing_msd(double msd, float miss) {
  return std::isnan(msd) || std::abs(msd) >= std::abs(static_cast<double>(miss));
}

std::vector<p_value_estimate> column_p_values(const bootstrap_msd_table& table, std::span<const float> observed,
                                              float miss, const tail_settings& settings) {
  if (observed.size() != table.columns.size()) {
    throw run_error("the p-values need an observed MSD for each of the " + std::to_string(table.columns.size()) +
                    " columns of the bootstrap MSD file, not " + std::to_string(observed.size()));
  }
  std::vector<p_value_estimate> estimates;
  for (std::size_t k = 0; k < observed.size(); ++k) {
    p_value_estimate estimate;
    // A column whose observed MSD is missing keeps this default estimate with only the sample
    // count set, so the result still has one entry per column.
    estimate.samples = table.samples;
    if (!is_missing_msd(observed[k], miss)) estimate = estimate_p_value(table.columns[k], observed[k], settings);
    estimates.push_back(estimate);
  }
  return estimates;
}

}  // namespace common
