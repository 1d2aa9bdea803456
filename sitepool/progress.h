// The two progress lines sitepool writes on standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/domain.h"

namespace sitepool {

// "   Opened infile: " and the file name as held, all 160 characters.
std::string opened_infile_line(const common::param_text& infile);

// "    Read infile: # of lines, # of stations: " and the two counts, each a
// blank and 11 columns.
std::string read_infile_line(std::int32_t n_lines, std::int32_t n_stations);

// Writes the line and a line feed to standard output; throws run_error when
// standard output cannot be written.
void write_progress_line(std::string_view line);

}  // namespace sitepool
