// The one way a run stops on a failure: the message names the key, file or
// limit; the program's main prints it as "program: message" and exits non-zero.
#pragma once

#include <stdexcept>
#include <cstdio>
#include <string>
#include <string_view>

namespace common {

struct run_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Prints "program: message" on standard error and returns the exit status 1,
// for main to return.
int report_failure(const char* program, const std::exception& failure);

// Prints "program: warning: message" on standard error: something the user
// should look at that neither stops the run nor changes its outputs.
void report_warning(const char* program, std::string_view message);

// `path` as a message quotes it: whole up to the longest path the system
// opens (4096 bytes), else its first 80 characters and "...".
std::string shown_path(std::string_view path);

// "cannot <action> '<path>': <reason from errno>", for a failed file operation.
run_error file_error(std::string_view action, std::string_view path);

// Flushes and closes an output file, then sets `file` to null; throws a
// file_error naming `path` when any earlier write or the close itself failed.
void close_output(std::FILE*& file, std::string_view path);

}  // namespace common
