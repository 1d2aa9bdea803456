// The MSDs of bootstrap samples, computed on several threads. Each sample
// draws from its own stream, derived from (seed, sample number), so that the
// result does not depend on which thread computes which sample.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "common/hour_set.h"
#include "siteboot/null_models.h"

namespace siteboot {

// The MSD of each hour of the set, in its order, then the pooled MSD, of
// rank bin counts counts[slot * 100 + bin - 1]: computed by sitebins' own
// statistics, so that the same counts give the same 32-bit MSDs.
void msds_of_counts(std::span<const std::int64_t> counts, const common::hour_set& hours, float miss, std::span<float> msds);

// The MSD rows (hour count + 1 floats each) of the samples first,
// first + 1, ..., one row per sample in `rows`, computed on `threads` threads.
void compute_sample_msds(const sample_plan& plan, const common::hour_set& hours, float miss, std::uint64_t seed,
                         std::int64_t first, std::span<float> rows, int threads);

}  // namespace siteboot
