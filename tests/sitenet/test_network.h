// A small network of stations on disk for the end-to-end tests of sitenet,
// and the means to run sitenet on it and compare its run folders.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace tests {

struct test_station {
  std::string code;
  bool broken_series = false;     // the table names a series file that is not there
  bool missing_quantiles = false; // one day of the quantile file is left out: " Quantiles missing!?"
};

// 20 integer codes, 18 character codes, and two broken stations (one of each
// kind) among them, in a mixed order.
std::vector<test_station> forty_stations();

// Writes each station's series (January, days 1-10, of 2000 and 2001, hours 0
// and 12), quantile and bootstrap MSD files under dir/inputs/, the station
// table dir/stations.tsv (paths relative to it, bootstrap column given) and
// the template dir/template.param (hours 0 and 12, January 2000 to January 2001).
void write_test_network(const std::filesystem::path& dir, const std::vector<test_station>& stations);

// Runs sitenet with the arguments, in `working_dir`, with `environment`
// entries ("NAME=value") added to its own environment.
program_result run_sitenet(const std::vector<std::string>& arguments, const std::filesystem::path& working_dir,
                           const std::vector<std::string>& environment = {});

// The files of a run folder that both engines must write alike: stations/,
// network/ and failed.tsv, as path relative to the folder and content.
std::vector<std::pair<std::string, std::string>> result_files(const std::filesystem::path& out);

// The number of stations of a run folder that have a done record.
int done_count(const std::filesystem::path& out);

}  // namespace tests
