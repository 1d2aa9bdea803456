// Binomial and multinomial counts drawn directly, at a cost that does not
// grow with the number of trials: the independent null draws each hour's
// 100 bin counts instead of each of its values.
#pragma once

#include <cstdint>
#include <span>

#include "climate/random_stream.h"

namespace siteboot {

// A Binomial(n, p) count, 0 <= p <= 1. Below a mean of 10 by inversion
// (Kachitvichyanukul and Schmeiser's recursion from 0; at most a few dozen
// steps), above by Hörmann's transformed rejection with decomposition, BTRD
// (1993), whose expected cost is bounded whatever n.
std::int64_t binomial(climate::random_stream& stream, std::int64_t n, double p);

// Spreads n values over the bins of `counts`, each bin equally likely, as
// conditional binomials: bin k gets Binomial(remaining, 1 / (bins left)).
// The counts are added to what `counts` holds.
void add_uniform_multinomial(climate::random_stream& stream, std::int64_t n, std::span<std::int64_t> counts);

}  // namespace siteboot
