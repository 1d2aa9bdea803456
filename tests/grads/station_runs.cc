/*
 * Prepares and runs the station programs for the GrADS tests. Input files, parameter texts and
 * later reads meet through file names built from the station code, such as the code followed by
 * _q.txt or _rh.txt, so a changed suffix must change everywhere. A test writes the inputs, runs a
 * program with its parameter text on standard input, and then gives the same text to sitectl for
 * the descriptors. sitebins comes before sitepool and sitechart, whose parameters name files made
 * from its tables.
 */
#include "tests/grads/station_runs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/grads/grads_session.h"

namespace tests {

namespace {

// The parameter texts are Fortran namelists, which write logical values this way.
std::string logical(bool value) { return value ? ".true." : ".false."; }

}  // namespace

// Pads only a single character: "6" becomes "06", while "18" stays as it is.
std::string two_digits(const std::string& hour) { return hour.size() == 1 ? "0" + hour : hour; }

// The number of hours reaches only the bootstrap file and has to agree with the hour set given to
// sitebins later. The series covers 2001 to 2003, the same years as in sitebins_param.
void write_station_inputs(const scratch_dir& dir, const test_station& s, int hours, int left_out) {
  const std::string code(s.code);
  write_quantiles(dir, code + "_q.txt", s);
  write_series(dir, code + "_series.txt", s, 2001, 2003, left_out);
  write_bootstrap(dir, code + "_boot.txt", s, hours);
}

// The code is copied into a std::string because a string_view cannot be joined with +. File names
// are relative to the folder in which the program runs.
std::string sitebins_param(const test_station& s, int hour1, int hour2, int step, bool code_in_char,
                           const std::string& grads_file) {
  const std::string code(s.code);
  return "&param\n  quantile_file = '" + code + "_q.txt', infile = '" + code + "_series.txt'\n" +
         "  msd_bootstrap_file = '" + code + "_boot.txt', outfile = '" + code + "_rh.txt'\n" +
         "  grads_out = .true., outfile_grads = '" + grads_file + "'\n" + "  hour1 = " + std::to_string(hour1) +
         ", hour2 = " + std::to_string(hour2) + ", hour_step = " + std::to_string(step) + "\n" +
         "  year1 = 2001, month1 = 1, year2 = 2003, month2 = 12\n" + "  l_code_in_char = " + logical(code_in_char) +
         ", l_round_hour = .false.\n/\n";
}

// The output names are fixed, so a second run in the same folder replaces the text outputs; only
// the GrADS file name is chosen by the caller.
std::string sitepool_param(int hour1, int hour2, int step, int nbins_p, const std::string& grads_file) {
  return "&param\n  infile = 'joined.txt', text_output = 'summary.txt', outfile_q = 'q.txt'\n"
         "  outfile_p_values = 'p_values.txt', outfile_p_freq = 'p_freq.txt'\n"
         "  grads_out = .true., outfile_grads = '" +
         grads_file + "', nbins_p = " + std::to_string(nbins_p) + "\n  hour1 = " + std::to_string(hour1) +
         ", hour2 = " + std::to_string(hour2) + ", hour_step = " + std::to_string(step) +
         ", l_code_in_char = .false.\n/\n";
}

// A year1 after year2 is passed on as it is, which lets a test ask for a chart without any year.
std::string sitechart_param(const test_station& s, bool code_in_char, int year1, int year2, bool histograms) {
  const std::string code(s.code);
  return "&param\n  sim_file = '" + code + "_series.txt', quantile_file = '" + code + "_q.txt'\n" +
         "  rank_histogram_file = '" + code + "_rh.txt', include_rank_histograms = " + logical(histograms) + "\n" +
         "  year1 = " + std::to_string(year1) + ", month1 = 1, year2 = " + std::to_string(year2) +
         ", month2 = 12\n  out_dir = 'chart/commands/', l_code_in_char = " + logical(code_in_char) + "\n" +
         "  grads_data_time_series = 'chart/series.grd', grads_data_rank_histogram = 'chart/histograms.grd'\n"
         "  txt_data_time_series = 'series_table.txt', txt_data_quantiles = 'quantile_table.txt'\n"
         "  txt_data_rank_histogram = 'histogram_table.txt'\n/\n";
}

void write_joined_file(const scratch_dir& dir) {
  std::string joined;
  for (const test_station& s : {station_a, station_b, station_c}) {
    write_station_inputs(dir, s, 4);
    // The hours 0 to 18 by 6 are four, matching the 4 given to write_station_inputs above. The
    // tables are joined whole, so each station brings its own header line.
    run_or_fail(SITEBINS_PATH, dir, sitebins_param(s, 0, 18, 6, false, std::string(s.code) + ".grd"));
    joined += dir.read(std::string(s.code) + "_rh.txt");
  }
  dir.write("joined.txt", joined);
}

void run_or_fail(const char* program, const scratch_dir& dir, const std::string& param) {
  const program_result r = run_program(program, param, dir.path());
  EXPECT_EQ(r.exit_status, 0) << program << ": " << r.err;
  // Messages on the error stream are accepted only if every line is a warning that starts with the
  // program's file name. The checks do not stop the test, so the caller goes on after a failure.
  const std::string warning = std::filesystem::path(program).filename().string() + ": warning: ";
  for (const std::string& line : lines(r.err)) EXPECT_TRUE(line.starts_with(warning)) << r.err;
}

// The parameter text must be the one the program ran with, since the descriptor has to fit that
// run's layout. The result is what sitectl prints, one descriptor name per line.
std::vector<std::string> write_descriptors(const scratch_dir& dir, const std::string& program,
                                           const std::string& param) {
  const program_result r = run_program(SITECTL_PATH, param, dir.path(), {.arguments = {program}});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  return lines(r.out);
}

}  // namespace tests
