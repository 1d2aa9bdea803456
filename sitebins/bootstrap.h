// The p-values from the MSDs of bootstrap samples.
#pragma once

#include "tables.h"

// Reads the bootstrap MSD file (one record per sample: station, position, an
// unused integer, the MSD of each hour of the set and the pooled MSD) and sets
// each p-value to the share of samples whose MSD is at least the observed one.
// Each record's station and position go to the station fields.
void compute_p_values(const sitebins_parameters& p, sitebins_tables& tables);
