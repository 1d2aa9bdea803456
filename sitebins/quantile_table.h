// Loading the quantile file into the quantile table.
#pragma once

#include "tables.h"

// Fills `quantiles` with miss, then stores the 99 quantiles of every record at
// its month, day and hour; 28 February also fills 29 February of its hour.
// Each record's station and position go to the station fields.
void load_quantiles(const sitebins_parameters& p, sitebins_tables& tables);
