// The GrADS data file of sitepool: per hour of the set, in its order, a block
// of nbins_p p-value histogram shares followed by the 100 mean rank
// frequencies. An existing file is written over in place, never shortened.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/grads_layout.h"
#include "common/hour_set.h"
#include "sitepool/pooled_statistics.h"

namespace sitepool {

// A block per hour of the set, named by its hour, holding p_freq (the shares
// of the nbins_p p-value bins as levels) and q_pooled (the 100 rank bins).
common::grads_layout pool_grads_layout(const common::hour_set& hours, std::int32_t nbins_p);

// Writes the blocks of pool_grads_layout; throws run_error naming the file
// when it cannot be opened or written.
void write_pool_grads(std::string_view path, const common::hour_set& hours, std::int32_t nbins_p,
                      const pooled_statistics& stats);

}  // namespace sitepool
