// Runs of the programs on the small test stations, with the param groups
// that both the programs and sitectl read.
#pragma once

#include <string>
#include <vector>

#include "tests/grads/station_inputs.h"
#include "tests/support/test_support.h"

namespace tests {

inline const test_station station_a{"12345", 10.5f, 50.25f, 37};
inline const test_station station_b{"23456", -3.25f, 40.75f, 53};
inline const test_station station_c{"34567", 120.0f, -33.5f, 71};
inline const test_station station_abc{"ABC", 7.11f, 49.21f, 29};

// "0" -> "00": an hour of a text table as GrADS names its ensemble member.
std::string two_digits(const std::string& hour);

// Writes the inputs of a station as <code>_q.txt, <code>_series.txt (years
// 2001 to 2003) and <code>_boot.txt (for an hour set of `hours` members).
void write_station_inputs(const scratch_dir& dir, const test_station& s, int hours, int left_out = -1);

// The sitebins group for those inputs; the rank histogram file is <code>_rh.txt.
std::string sitebins_param(const test_station& s, int hour1, int hour2, int step, bool code_in_char,
                           const std::string& grads_file);

// The sitepool group on joined.txt; outputs summary.txt, q.txt, p_values.txt,
// p_freq.txt and `grads_file`.
std::string sitepool_param(int hour1, int hour2, int step, int nbins_p, const std::string& grads_file);

// The sitechart group for the station's inputs and rank histogram file;
// command files under chart/commands/, GrADS files chart/series.grd and
// chart/histograms.grd, tables series_table.txt, quantile_table.txt and
// histogram_table.txt.
std::string sitechart_param(const test_station& s, bool code_in_char, int year1, int year2, bool histograms);

// Runs sitebins for stations a, b and c (hours 0, 6, 12, 18) and joins their
// rank histogram files into joined.txt.
void write_joined_file(const scratch_dir& dir);

// Runs `program` on the group and expects status 0 and nothing on standard
// error but warnings: hour sets beyond the hours of the data draw some.
void run_or_fail(const char* program, const scratch_dir& dir, const std::string& param);

// Runs "sitectl <program>" on the group; returns the descriptor names it printed.
std::vector<std::string> write_descriptors(const scratch_dir& dir, const std::string& program,
                                           const std::string& param);

}  // namespace tests
