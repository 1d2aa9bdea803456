// Statistics over the stations of a network, per hour, as sitepool computes
// them over one joined file: the mean rank histogram, the histogram of the
// p-values and the shares of small p-values, here over stations of both code
// kinds together.
#pragma once

#include <memory>

#include "sitenet/outputs/network_results.h"
#include "sitepool/pooled_statistics.h"

namespace sitenet::outputs {

// Throws common::run_error when nbins_p lies outside 1 to 100.
std::unique_ptr<sitepool::pooled_statistics> network_statistics(const network_results& network, std::int32_t nbins_p, float miss);

}  // namespace sitenet::outputs
