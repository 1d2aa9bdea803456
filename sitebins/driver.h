// The run order of sitebins, callable from main and from tests.
#pragma once

#include <istream>

namespace sitebins {

// Runs sitebins with its param group read from `parameter_input`. Returns the
// exit status of a finished run, 0; throws run_error when the run cannot go
// on, also after printing " Quantiles missing!?" for a value without quantiles.
int run(std::istream& parameter_input);

}  // namespace sitebins
