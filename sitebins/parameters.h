// Reading the param group of a sitebins run.
#pragma once

#include <istream>

#include "tables.h"

// Reads the group from `input` and checks that every key the run needs has a
// value; throws run_error naming the key otherwise.
sitebins_parameters read_parameters(std::istream& input);
