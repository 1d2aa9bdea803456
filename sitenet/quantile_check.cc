#include "sitenet/quantile_check.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "common/calendar.h"
#include "common/free_record.h"
#include "common/number_text.h"
#include "common/quantile_file.h"
#include "common/run_error.h"
#include "common/station.h"
#include "common/text_fields.h"
#include "siteboot/options.h"
#include "sitebins/quantile_table.h"

namespace sitenet {
namespace {

// siteprep writes each quantile as the shortest text that reads back as the
// same float, so its file reads back bit for bit, and the same code makes
// the same floats here. A build that differs in the last bits of its double
// arithmetic (another libm's cosines of the seasonal harmonics, another order
// of a sum) can tip the one rounding of a quantile to float by a step. Four
// float steps at the size of the cell's largest quantile cover that, also
// for a quantile near zero that is the sum of a mean and an anomaly of
// opposite sign. Quantiles of another estimator differ by far more: a window
// of raw values widens them by the seasonal change across it.
constexpr double rounding_steps = 4.0;

bool within_rounding(float in_file, float estimated, double scale) {
  if (in_file == estimated) return true;
  // NaN in the file compares false.
  return std::fabs(static_cast<double>(in_file) - static_cast<double>(estimated)) <=
         rounding_steps * static_cast<double>(FLT_EPSILON) * scale;
}

std::string cell_text(const quantile_mismatch& m) {
  return "month " + std::to_string(m.month) + ", day " + std::to_string(m.day) + ", hour " + std::to_string(m.hour);
}

std::string mismatch_text(const quantile_mismatch& m, const std::string& window) {
  if (!m.in_file) {
    return cell_text(m) + " has no record in the file, where the estimator finds quantiles from " +
           std::to_string(m.values) + " values";
  }
  if (!m.estimated) {
    return cell_text(m) + " has quantiles in the file, where the series has no value of the reference years within " +
           window;
  }
  return cell_text(m) + ", quantile " + std::to_string(m.quantile) + " is " + common::shortest_text(*m.in_file) +
         " in the file and " + common::shortest_text(*m.estimated) + " from the series";
}

const std::string remedies =
    "make the quantiles with `siteprep quantiles`, or drop the station's reference and window columns "
    "(its quantiles are then taken as known)";

}  // namespace

calendar_quantiles read_quantile_cells(common::text_source& file, bool code_in_char) {
  calendar_quantiles cells;
  common::station_fields station{};
  common::quantile_values record;
  const auto items = common::quantile_items(station, code_in_char, record);
  common::for_each_record(file, items, [&] {
    const auto& [month, day, hour, q] = record;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23) return;
    cells[sitebins::quantile_cell(month, day, hour)] = q;
    if (month == 2 && day == 28) cells[sitebins::quantile_cell(2, 29, hour)] = q;
  });
  return cells;
}

std::optional<quantile_mismatch> first_quantile_mismatch(const calendar_quantiles& in_file,
                                                         const climate::quantiles_of_hours& estimated,
                                                         const std::vector<std::int32_t>& hours) {
  std::vector<std::int32_t> sorted = hours;
  std::sort(sorted.begin(), sorted.end());
  for (std::int32_t month = 1; month <= 12; ++month) {
    for (std::int32_t day = 1; day <= common::days_in_month(2000, month); ++day) {
      const auto position = static_cast<std::size_t>(climate::day_position(month, day));
      for (const std::int32_t hour : sorted) {
        const std::vector<climate::cell_quantiles>& of_hour = estimated[static_cast<std::size_t>(hour)];
        const climate::cell_quantiles* cell = position < of_hour.size() ? &of_hour[position] : nullptr;
        const bool has_estimate = cell && cell->count > 0;
        const auto found = in_file.find(sitebins::quantile_cell(month, day, hour));
        quantile_mismatch m;
        m.month = month;
        m.day = day;
        m.hour = hour;
        m.values = cell ? cell->count : 0;
        if (found == in_file.end()) {
          if (!has_estimate) continue;
          m.estimated = cell->q[0];
          return m;
        }
        if (!has_estimate) {
          m.in_file = found->second[0];
          return m;
        }
        double scale = 0.0;
        for (const float q : cell->q) scale = std::max(scale, std::fabs(static_cast<double>(q)));
        for (std::size_t k = 0; k < cell->q.size(); ++k) {
          if (within_rounding(found->second[k], cell->q[k], scale)) continue;
          m.quantile = static_cast<std::int32_t>(k + 1);
          m.in_file = found->second[k];
          m.estimated = cell->q[k];
          return m;
        }
      }
    }
  }
  return std::nullopt;
}

void check_reference_quantiles(const station_entry& station, const std::vector<std::int32_t>& hours,
                               const siteboot::reference_period& period) {
  const std::string reference = siteboot::reference_years_text(period);
  const std::string window = "±" + std::to_string(period.window) + " days";
  climate::quantiles_of_hours estimated;
  try {
    const climate::reference_values read =
        climate::read_reference_values(station.series, period.first_year, period.last_year);
    estimated = climate::quantiles_by_hour(station.code, read.by_hour, hours, period.window, reference);
  } catch (const common::run_error& problem) {
    throw common::run_error("the quantiles of the reference years " + reference +
                            " cannot be estimated from the series as siteprep quantiles does, to check the "
                            "quantile file: " + problem.what() + "; " + remedies);
  }
  common::text_source file(station.quantiles.string(), "quantiles file");
  const calendar_quantiles in_file = read_quantile_cells(file, station.code_in_char);
  const std::optional<quantile_mismatch> m = first_quantile_mismatch(in_file, estimated, hours);
  if (!m) return;
  throw common::run_error("the quantile file '" + common::shown_text(station.quantiles.string()) +
                          "' is not what siteprep quantiles makes of the series' reference years " + reference +
                          " (window " + window + "), which every bootstrap sample re-estimates: " +
                          mismatch_text(*m, window) + "; " + remedies);
}

}  // namespace sitenet
