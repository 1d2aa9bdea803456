// The GrADS data file of sitepool: per hour of the set, in its order, a block
// of nbins_p p-value histogram shares followed by the 100 mean rank
// frequencies. An existing file is written over in place, never shortened.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/hour_set.h"
#include "sitepool/pooled_statistics.h"

namespace sitepool {

// Throws run_error naming the file when it cannot be opened or written.
void write_pool_grads(std::string_view path, const common::hour_set& hours, std::int32_t nbins_p,
                      const pooled_statistics& stats);

}  // namespace sitepool
