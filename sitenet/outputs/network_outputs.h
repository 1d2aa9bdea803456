// The outputs of a sitenet run that describe the whole network: a NetCDF
// file of every station's rank histograms, a map of the stations' p-values
// per hour, and one self-contained report page; and the plots of single
// stations on request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/multiple_testing.h"
#include "siteboot/options.h"
#include "siteboot/year_correlation.h"
#include "sitenet/station_failure.h"

namespace sitenet::outputs {

// A station whose run ended well; dir holds its rank_histograms.txt and, when
// its plots were drawn, charts/.
struct station_result {
  std::string code;
  bool code_in_char;
  std::filesystem::path dir;
  std::string name;  // from the station table; may be empty
};

// A station whose run ended without its results, and why.
struct failed_station {
  std::string code;
  station_failure failure;
};

// What the network was run with, as its outputs describe it.
struct network_settings {
  std::vector<std::int32_t> hours;            // the hour set in its order (pooled 24 not included)
  std::int32_t year1, month1, year2, month2;  // the template's date window
  std::string null_model;
  std::optional<double> year_correlation;  // ar1-year: rho passed to every station; unset: each its own
  // ar1-year: the priors that each station's own r1 was shrunk toward, by
  // the group of the station table ("" for the stations without one)
  std::map<std::string, siteboot::year_correlation_prior> year_correlation_priors;
  siteboot::sample_count samples;
  std::uint64_t seed;
  std::int32_t nbins_p;
  float miss;
  std::string command_line;             // for the history attribute
  std::filesystem::path grads_scripts;  // folder holding the project's grads/*.gs
  common::fdr_method fdr = common::fdr_method::benjamini_hochberg;  // the q-values' adjustment
};

// Writes out_dir/network.nc, out_dir/maps/p_value_<hour>.png and
// out_dir/report.html from the stations' rank histogram files, each whole or
// not at all. A station whose rank histogram file cannot be read joins the
// failed ones. Throws common::run_error naming the file on failure.
void write_network_outputs(const std::filesystem::path& out_dir, const network_settings& settings,
                           const std::vector<station_result>& succeeded, const std::vector<failed_station>& failed);

// Runs sitechart over the date window for one station and draws its plots
// into station.dir / "charts". Throws common::run_error naming what failed.
void draw_station_charts(const station_result& station, const network_settings& settings,
                         const std::filesystem::path& sitechart_program);

}  // namespace sitenet::outputs
