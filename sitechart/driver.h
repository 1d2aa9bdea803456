// The run order of sitechart, callable from main and from tests.
#pragma once

#include <istream>

namespace sitechart {

// Runs sitechart with its param group read from `parameter_input`. Returns the exit
// status of a finished run; throws run_error when the run cannot go on.
int run(std::istream& parameter_input);

}  // namespace sitechart
