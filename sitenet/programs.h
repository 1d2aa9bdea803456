// The programs that sitenet starts, found beside its own executable (the
// installed layout: one bin folder) or, failing that, in the build tree.
#pragma once

#include <filesystem>
#include <string_view>

namespace sitenet {

// The path of the running sitenet executable.
std::filesystem::path own_executable();

// The named program beside sitenet, else in the build tree
// (<build>/<name>/<name>, sitenet being <build>/sitenet/sitenet). Throws
// run_error saying where it looked when it is in neither place.
std::filesystem::path find_program(std::string_view name);

}  // namespace sitenet
