// The results of a run: the rank histogram text file and the GrADS data file.
#pragma once

#include <cstdint>
#include <string>

#include "tables.h"

// Header line text (without the leading blank of the file's lines).
std::string rank_histogram_header(bool code_in_char);

// One data line text (without the leading blank) for `hour`, 0..24.
void build_rank_histogram_line(std::string& line, const sitebins_parameters& p, const sitebins_tables& tables,
                               std::int32_t hour);

// Writes the header, a line per hour of the set in its order and the pooled line.
void write_rank_histogram_file(const sitebins_parameters& p, const sitebins_tables& tables);

// Writes blocks of 105 floats (position, count, MSD, p-value, 100 frequencies):
// one per hour of the set at its position in the set, then the pooled block.
void write_grads_file(const sitebins_parameters& p, const sitebins_tables& tables);
