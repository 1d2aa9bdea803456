/*
 * Builds progress texts in fixed columns and writes finished lines to standard output, with the
 * formatting kept apart from the output.
 */
#include "sitepool/progress.h"

#include <cstdio>

#include "common/fields.h"
#include "common/run_error.h"

namespace sitepool {

std::string opened_infile_line(const common::param_text& infile) {
  std::string line = "   Opened infile: ";
  line += infile.padded();
  return line;
}

std::string read_infile_line(std::int32_t n_lines, std::int32_t n_stations) {
  std::string line = "    Read infile: # of lines, # of stations: ";
  line += ' ';
  common::append_integer(line, n_lines, 11);
  line += ' ';
  common::append_integer(line, n_stations, 11);
  return line;
}

void write_progress_line(std::string_view line) {
  // The chain stops at the first failure. The flush is part of the test, because a buffered write
  // can succeed while the output itself fails.
  const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
                       std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
  if (!written) throw common::run_error("cannot write standard output");
}

}  // namespace sitepool
