// Relative frequencies, the pooled histogram and the MSD of each histogram.
#pragma once

#include <span>

#include "tables.h"

// Mean over the 100 bins of the squared relative departure from the flat
// frequency 0.01, summed in bin order in 32-bit floats.
float mean_squared_deviation(std::span<const float, n_bins> frequencies);

// Turns the counts of every hour of the set into relative frequencies (miss
// for an hour without values), forms the pooled histogram (hour 24) as the
// unweighted mean of the hours, and computes every MSD.
void compute_frequencies_and_msd(const sitebins_parameters& p, sitebins_tables& tables);
