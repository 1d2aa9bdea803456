#include "sitechart/grads_outputs.h"

#include <algorithm>
#include <span>
#include <string>

#include "common/grads_file.h"
#include "common/run_error.h"

namespace sitechart {

void write_grads_time_series(std::string_view path, const chart_tables& tables, std::int64_t nyears) {
  common::grads_file out(path);
  const std::int64_t block_length = nyears + 7;
  const std::size_t years = nyears > 0 ? static_cast<std::size_t>(std::min<std::int64_t>(nyears, common::max_years)) : 0;
  std::array<float, plotted_quantiles.size()> quantiles{};
  for (std::int32_t s = 1; s <= hour_slots; ++s) {
    for (std::int32_t d = 1; d <= days_per_year; ++d) {
      const std::int64_t r0 = (std::int64_t{s - 1} * days_per_year + (d - 1)) * block_length;
      if (years > 0) out.write_records(r0 + 1, std::span<const float>(tables.f).subspan(f_index(1, d, s), years));
      const std::int64_t first_quantile_record = r0 + nyears + 1;
      if (first_quantile_record < 1) {
        throw common::run_error("cannot write '" + std::string(path) + "': record number " +
                        std::to_string(first_quantile_record) +
                        " below 1 (year2 - year1 + 1 = " + std::to_string(nyears) + ")");
      }
      for (std::size_t i = 0; i < plotted_quantiles.size(); ++i) {
        quantiles[i] = tables.quant[quant_index(plotted_quantiles[i], d, s)];
      }
      out.write_records(first_quantile_record, quantiles);
    }
  }
  out.close();
}

void write_grads_rank_histograms(std::string_view path, const chart_tables& tables) {
  common::grads_file out(path);
  out.write_records(1, tables.hist);
  out.close();
}

}  // namespace sitechart
