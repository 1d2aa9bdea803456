// The run order of sitepool, callable from main and from tests.
#pragma once

#include <istream>

namespace sitepool {

// Runs sitepool with its param group read from `parameter_input`. Returns the exit
// status of a finished run; throws run_error when the run cannot go on.
int run(std::istream& parameter_input);

}  // namespace sitepool
