/*
 * Lays out and writes the pooled statistics as GrADS records. The writer takes each record number
 * from the layout, so the two cannot disagree on positions.
 */
#include "sitepool/grads_output.h"

#include <span>

#include "common/grads_file.h"

namespace sitepool {

namespace {

// These indices must follow the order of layout.variables in pool_grads_layout.
constexpr std::size_t p_freq_variable = 0;
constexpr std::size_t q_pooled_variable = 1;

}  // namespace

common::grads_layout pool_grads_layout(const common::hour_set& hours, std::int32_t nbins_p) {
  common::grads_layout layout;
  for (const std::int32_t h : hours) layout.blocks.push_back(common::hour_block_name(h));
  layout.variables = {{"p_freq", nbins_p}, {"q_pooled", common::n_bins}};
  return layout;
}

void write_pool_grads(std::string_view path, const common::hour_set& hours, std::int32_t nbins_p,
                      const pooled_statistics& stats) {
  const common::grads_layout layout = pool_grads_layout(hours, nbins_p);
  common::grads_file out(path);
  std::int64_t position = 0;
  for (const std::int32_t h : hours) {
    const std::span<const float> shares = std::span<const float>(stats.p_hist[h]).first(nbins_p);
    out.write_records(layout.record(position, 0, p_freq_variable), shares);
    out.write_records(layout.record(position, 0, q_pooled_variable), stats.q_pooled[h]);
    // Counts places in the set, not hours: with hours 0, 6, 12, hour 12 goes to position 2.
    ++position;
  }
  out.close();
}

}  // namespace sitepool
