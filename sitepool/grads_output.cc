#include "sitepool/grads_output.h"

#include <span>

#include "common/grads_file.h"

namespace sitepool {

void write_pool_grads(std::string_view path, const common::hour_set& hours, std::int32_t nbins_p,
                      const pooled_statistics& stats) {
  common::grads_file out(path);
  const std::int64_t block = nbins_p + common::n_bins;
  std::int64_t first = 1;  // first record of the hour's block
  for (const std::int32_t h : hours) {
    out.write_records(first, std::span<const float>(stats.p_hist[h]).first(nbins_p));
    out.write_records(first + nbins_p, stats.q_pooled[h]);
    first += block;
  }
  out.close();
}

}  // namespace sitepool
