#include "sitechart/grads_outputs.h"

#include <span>
#include <string>

#include "common/grads_file.h"
#include "common/run_error.h"

namespace sitechart {

void write_grads_time_series(std::string_view path, const time_series& series, const quantile_table& quantiles) {
  common::grads_file out(path);
  const std::int64_t nyears = series.nyears;
  const std::int64_t block_length = nyears + 7;
  for (std::int32_t s = 1; s <= hour_slots; ++s) {
    for (std::int32_t d = 1; d <= days_per_year; ++d) {
      const std::int64_t r0 = (std::int64_t{s - 1} * days_per_year + (d - 1)) * block_length;
      if (series.years() > 0) out.write_records(r0 + 1, series.years_of(d, s));
      const std::int64_t first_quantile_record = r0 + nyears + 1;
      if (first_quantile_record < 1) {
        throw common::run_error("cannot write '" + std::string(path) + "': record number " +
                        std::to_string(first_quantile_record) +
                        " below 1 (year2 - year1 + 1 = " + std::to_string(nyears) + ")");
      }
      out.write_records(first_quantile_record, quantiles.plotted(d, s));
    }
  }
  out.close();
}

void write_grads_rank_histograms(std::string_view path, const rank_histograms& histograms) {
  common::grads_file out(path);
  out.write_records(1, histograms.hist);
  out.close();
}

}  // namespace sitechart
