// make_example_data: writes the example data set of a dozen synthetic
// stations into a directory: per station its time series, quantile file and
// the param group of its siteboot and sitebins runs, and a catalogue of the
// stations with what their results should show.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_line.h"
#include "examples/example_stations.h"
#include "examples/synthetic_climate.h"
#include "sitebins/parameters.h"

namespace {

// The help text is a raw string that ends only at a closing parenthesis followed directly by a
// double quote, so single parentheses and line breaks may stand in it freely.
const common::program_description make_example_data_program{
    "make_example_data", PROGRAM_VERSION, "make_example_data [directory] [station code ...]",
    R"(make_example_data - the example data set of twelve synthetic stations

Usage: make_example_data [directory] [station code ...]
       make_example_data --help | --version

Writes into the directory (preset: the working directory), for every station
or for those whose codes are given, stations/<code>/ with its time series
(series.txt: six-hourly values with the memory of real series, an AR(1)
correlation of 0.9 from one record to the next and an offset for each year)
and quantile file (quantiles.txt), and the param group of its siteboot and
sitebins runs (sitebins.param), and, when every station is made, the
catalogue stations.txt of the stations and what their results should show.
The param groups name files relative to the directory, where the programs are
meant to run: siteboot writes stations/<code>/bootstrap_msd.txt, and sitebins
puts its results under sitebins/, which make_example_data creates. The data
come out the same on every run.

Example:
  mkdir example && cd example && make_example_data
  siteboot < stations/10637/sitebins.param && sitebins < stations/10637/sitebins.param
)"};

// Sets only what the example needs; the other parameters keep the values that a new
// sitebins::parameters starts with. For station 10637 the input is stations/10637/series.txt and
// the results are sitebins/10637.txt and sitebins/10637.grd.
void write_sitebins_param(const examples::example_station& s, const std::filesystem::path& path) {
  const std::string data = "stations/" + std::string(s.code) + "/";
  const std::string result = "sitebins/" + std::string(s.code);
  sitebins::parameters p;
  common::assign_text(p.quantile_file, data + "quantiles.txt");
  common::assign_text(p.infile, data + "series.txt");
  common::assign_text(p.msd_bootstrap_file, data + "bootstrap_msd.txt");
  common::assign_text(p.outfile, result + ".txt");
  p.grads_out = true;
  common::assign_text(p.outfile_grads, result + ".grd");
  // The four slots of the example's series: 00, 06, 12 and 18 UTC.
  p.hour1 = 0;
  p.hour2 = 18;
  p.hour_step = 6;
  // The window runs from January of first_year to December of last_year. data_end_year is left out
  // on purpose of the example: the series of ERF runs to 2012, but its window closes in 2010.
  p.year1 = s.first_year;
  p.month1 = 1;
  p.year2 = s.last_year;
  p.month2 = 12;
  p.l_code_in_char = s.code_in_char;
  p.l_round_hour = false;
  std::ofstream out(path);
  out << "! Station " << s.code << ": " << s.what_to_expect << "\n" << sitebins::write_parameters(p);
  // An ofstream that failed to open or write keeps its failed state and ignores further output, so
  // this one check after the flush covers the opening too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void write_catalogue(const std::filesystem::path& path) {
  std::ofstream out(path);
  out << "code  lon    lat    years      what the results should show\n";
  for (const examples::example_station& s : examples::example_stations()) {
    // The fixed columns take about 31 characters, well within 64. The description is streamed
    // separately, so its length is not bound by this buffer. The precision argument is needed
    // because a string_view need not end in a null character.
    char line[64];
    std::snprintf(line, sizeof line, "%-5.*s %6.2f %6.2f %d-%d  ", static_cast<int>(s.code.size()), s.code.data(),
                  s.lon, s.lat, s.first_year, s.last_year);
    out << line << s.what_to_expect << "\n";
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// index is the station's place in the full table, not among the chosen codes: BRE is 8 whether it
// is made alone or with the others, so its seed and its series stay the same. The folder is
// created first because the three writers only create files.
void make_station(const examples::example_station& s, std::size_t index, const std::filesystem::path& directory) {
  const std::filesystem::path data = directory / "stations" / std::string(s.code);
  std::filesystem::create_directories(data);
  // Each station has its own streams, so that any subset comes out the same.
  examples::random_stream series_stream{0x5eed0000u + index};
  examples::write_quantile_file(s, (data / "quantiles.txt").string());
  examples::write_series_file(s, (data / "series.txt").string(), series_stream);
  write_sitebins_param(s, data / "sitebins.param");
}

}  // namespace

int main(int argc, char** argv) {
  // Options are recognised only as the first argument and are answered before any folder is
  // created.
  if (argc > 1 && argv[1][0] == '-') return *common::answer_command_line(make_example_data_program, argc, argv);
  try {
    const std::filesystem::path directory = argc > 1 ? argv[1] : ".";
    // Codes start at the third element of argv, so a directory must precede them: a lone 10637 is
    // taken as a directory. With no arguments, min(1, 2) makes both ends argv + 1 and the list is
    // empty, which selects every station.
    const std::vector<std::string_view> chosen(argv + std::min(argc, 2), argv + argc);
    std::filesystem::create_directories(directory / "sitebins");
    bool made_any = false;
    const auto stations = examples::example_stations();
    for (std::size_t index = 0; index < stations.size(); ++index) {
      const examples::example_station& s = stations[index];
      if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), s.code) == chosen.end()) continue;
      make_station(s, index, directory);
      made_any = true;
    }
    // Raised only when no code matched; one match among several codes is enough to go on.
    if (!made_any) throw std::runtime_error("no station of the example has one of the codes given");
    // A run for chosen stations leaves a catalogue from an earlier full run as it is.
    if (chosen.empty()) write_catalogue(directory / "stations.txt");
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_example_data: %s\n", failure.what());
    return 1;
  }
}
