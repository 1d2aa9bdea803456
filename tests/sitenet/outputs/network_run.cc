/*
 * Builds a small network run in a scratch folder by calling the sitebins program once per station,
 * then bends some results into special cases. The constructor does all the work: it fills the
 * settings, runs the stations in a fixed order, cuts one output file short and writes facts files
 * by hand into folders that the runs have already made. Tests reach the result through one shared
 * constant object, so the programs run once however many tests read it. The remaining functions
 * parse a rank histogram file back into numbers and copy outputs to a folder of the user's choice.
 */
#include "tests/sitenet/outputs/network_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/grads/grads_session.h"
#include "tests/grads/station_inputs.h"

namespace tests {

namespace {

const test_station integer_station_1{"12345", 10.5f, 50.25f, 37};
const test_station integer_station_2{"23456", -3.25f, 40.75f, 53};
const test_station text_station{"ABC", 7.11f, 49.21f, 29};
const test_station integer_station_3{"56789", 2.35f, 48.85f, 41};
const test_station text_station_2{"XYZ", 16.37f, 48.21f, 61};
const test_station damaged_station{"34567", 12.0f, 45.5f, 71};
const test_station station_before_window{"67890", 8.5f, 47.5f, 43};

// File names are relative, so the program has to run inside the station's folder. The hours 0 to
// 18 by 6 and the window 2001-01 to 2003-12 must agree with the settings that the constructor
// fills in.
std::string station_param(bool code_in_char) {
  return std::string("&param\n  quantile_file = 'quantiles.txt', infile = 'series.txt'\n") +
         "  msd_bootstrap_file = 'bootstrap_msd.txt', outfile = 'rank_histograms.txt'\n" +
         "  grads_out = .true., outfile_grads = 'rank_histograms.grd'\n" +
         "  hour1 = 0, hour2 = 18, hour_step = 6, year1 = 2001, month1 = 1, year2 = 2003, month2 = 12\n" +
         "  l_code_in_char = " + (code_in_char ? ".true." : ".false.") + ", l_round_hour = .false.\n/\n";
}

// Writes the station's inputs and runs sitebins in its folder; the series
// covers series_first_year to three years on.
std::filesystem::path run_station(const scratch_dir& dir, const test_station& s, bool code_in_char, int left_out,
                                  bool empty_bootstrap, int series_first_year = 2001) {
  const std::string folder = "stations/" + std::string(s.code) + "/";
  std::filesystem::create_directories(dir.path() / folder);
  write_quantiles(dir, folder + "quantiles.txt", s);
  // The last year is inclusive: 2001 gives 2001 to 2003, the whole window, while 1991 gives 1991
  // to 1993, which misses it entirely.
  write_series(dir, folder + "series.txt", s, series_first_year, series_first_year + 2, left_out);
  if (empty_bootstrap) {
    dir.write(folder + "bootstrap_msd.txt", "");
  } else {
    write_bootstrap(dir, folder + "bootstrap_msd.txt", s, 4);
  }
  const std::string param = station_param(code_in_char);
  dir.write(folder + "station.param", param);
  const program_result r = run_program(SITEBINS_PATH, param, dir.path() / folder);
  // EXPECT rather than ASSERT, because GoogleTest's fatal assertions cannot be used in a function
  // that returns a value.
  EXPECT_EQ(r.exit_status, 0) << s.code << ": " << r.err;
  dir.write(folder + "log", r.out + r.err);
  dir.write(folder + "done", "");
  return dir.path() / folder;
}

}  // namespace

network_run::network_run() {
  settings_.hours = {0, 6, 12, 18};
  settings_.year1 = 2001;
  settings_.month1 = 1;
  settings_.year2 = 2003;
  settings_.month2 = 12;
  settings_.null_model = "ar1-year";
  settings_.samples = 8;
  settings_.seed = 20260101;
  settings_.nbins_p = 10;
  settings_.miss = -9990000.0f;
  settings_.command_line = "sitenet run --template station.param --stations stations.txt --out run";
  settings_.grads_scripts = GRADS_SCRIPTS_DIR;

  // The order of these entries matters: the report test expects its table rows in the same order.
  succeeded_.push_back({"12345", false, run_station(dir_, integer_station_1, false, -1, false), "Kahler Asten"});
  succeeded_.push_back({"23456", false, run_station(dir_, integer_station_2, false, 12, false), ""});
  succeeded_.push_back({"ABC", true, run_station(dir_, text_station, true, -1, true), ""});
  succeeded_.push_back({"56789", false, run_station(dir_, integer_station_3, false, -1, false), ""});
  succeeded_.push_back({"XYZ", true, run_station(dir_, text_station_2, true, -1, false), ""});
  const std::filesystem::path damaged = run_station(dir_, damaged_station, false, -1, false);
  std::string text = read_file(damaged / "rank_histograms.txt");
  // The search starts at size - 2 to step over the final newline. For "a\nb\n" it finds the
  // newline at 1 and erases from 2, leaving "a\n".
  text.erase(text.rfind('\n', text.size() - 2) + 1);  // the pooled line
  write_file(damaged / "rank_histograms.txt", text);
  // Still listed as succeeded, since the program itself ran; the report is expected to find the
  // short file and show the station as failed.
  succeeded_.push_back({"34567", false, damaged, ""});
  succeeded_.push_back({"67890", false, run_station(dir_, station_before_window, false, -1, false, 1991), ""});
  // siteboot's facts: 12345 drawn under the null asked for, XYZ fell back.
  // 12345's rho was its own r1 shrunk toward its group's prior.
  dir_.write("stations/12345/bootstrap_msd.txt.facts",
             "fact\tkey\tvalue\nnull\t\tar1-year\nyear_correlation\tshrunk\t0.625\nyear_correlation_weight\t\t0.5\n");
  // Three tab-separated columns; an empty key leaves two tabs in a row.
  dir_.write("stations/XYZ/bootstrap_msd.txt.facts",
             "fact\tkey\tvalue\nnull\t\tar1\nyears\t\t2\ntied_share\t\t0.25\n"
             "null_fallback\t\t2 years: too few for yearly offsets, ar1-year needs at least 3\n");
  dir_.write("stations/56789/bootstrap_msd.txt.facts",
             "fact\tkey\tvalue\nnull\t\tar1-year\nrounding_null\t\t1\n"
             "calibration\t\tquantiles on the data's grid: not calibrated\n");
  // This station has no folder at all, only its failure entry.
  failed_.push_back({"45678", {"sitebins", 1, "sitebins: cannot open quantile_file 'quantiles.txt'"}});
}

const network_run& shared_network_run() {
  // Built on the first call, so a failed expectation in the constructor is reported in whichever
  // test asks first.
  static const network_run run;
  return run;
}

std::vector<rank_histogram_line> read_rank_histogram_lines(const std::string& text) {
  std::vector<rank_histogram_line> result;
  for (const std::string& line : lines(text)) {
    const std::vector<std::string> w = words(line);
    // 7 leading fields and 100 frequencies make 107 words; a line of any other length is dropped
    // silently.
    if (w.size() != 107 || w[0].find('@') != std::string::npos) continue;  // the header
    rank_histogram_line r{w[0],         number(w[1]), number(w[2]), std::stoi(w[3]),
                          number(w[4]), number(w[5]), number(w[6]), {}};
    for (std::size_t i = 7; i < w.size(); ++i) r.freq.push_back(number(w[i]));
    result.push_back(r);
  }
  return result;
}

void keep_for_inspection(const scratch_dir& out) {
  const char* keep = std::getenv("KEEP_NETWORK_OUTPUTS");
  if (keep == nullptr) return;
  // Several tests may copy into the same folder; without overwrite_existing the second file of the
  // same name would throw.
  std::filesystem::copy(out.path(), keep,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

}  // namespace tests
