// Where a network run keeps what it makes, under the folder given by --out.
// The engines, the pool step, status and the network outputs all name the
// files through these, so that a run of either engine leaves the same tree.
#pragma once

#include <filesystem>
#include <string_view>

namespace sitenet {

// DIR/stations/<code>/: one station's inputs as used, its results and its log.
inline constexpr std::string_view stations_name = "stations";
inline std::filesystem::path station_dir(const std::filesystem::path& out, std::string_view code) {
  return out / stations_name / code;
}
inline constexpr std::string_view station_param_name = "station.param";          // the sitebins param group
inline constexpr std::string_view bootstrap_name = "bootstrap_msd.txt";          // made by siteboot
inline constexpr std::string_view bootstrap_facts_name = "bootstrap_msd.txt.facts";  // siteboot's facts about it
inline constexpr std::string_view rank_histograms_name = "rank_histograms.txt";  // sitebins outfile
inline constexpr std::string_view rank_histograms_grads_name = "rank_histograms.grd";
inline constexpr std::string_view rank_histograms_ctl_name = "rank_histograms.ctl";
inline constexpr std::string_view station_log_name = "log";  // the programs' stdout and stderr
inline constexpr std::string_view done_name = "done";        // written last: what the results were made from
inline constexpr std::string_view failed_name = "failed";    // program, exit status, first line of its message
inline constexpr std::string_view charts_name = "charts";    // sitechart outputs, with --charts

// DIR/network/integer/ and DIR/network/character/: the joined rank histogram
// files of each code kind and sitepool's outputs over them.
inline constexpr std::string_view network_name = "network";
inline std::filesystem::path network_dir(const std::filesystem::path& out, bool code_in_char) {
  return out / network_name / (code_in_char ? "character" : "integer");
}
inline constexpr std::string_view joined_name = "joined.txt";
inline constexpr std::string_view pool_param_name = "sitepool.param";
inline constexpr std::string_view pool_summary_name = "summary.txt";    // sitepool text_output
inline constexpr std::string_view pool_q_name = "q_pooled.txt";         // outfile_q
inline constexpr std::string_view pool_p_values_name = "p_values.txt";  // outfile_p_values
inline constexpr std::string_view pool_p_freq_name = "p_freq.txt";      // outfile_p_freq
inline constexpr std::string_view pool_grads_name = "pool.grd";         // outfile_grads
inline constexpr std::string_view pool_ctl_name = "pool.ctl";
inline constexpr std::string_view pool_log_name = "log";  // sitepool's progress lines and messages

// DIR/network.nc, DIR/maps/ and DIR/report.html: the network outputs.
inline constexpr std::string_view network_file_name = "network.nc";
inline constexpr std::string_view maps_name = "maps";
inline constexpr std::string_view report_name = "report.html";

inline constexpr std::string_view failed_table_name = "failed.tsv";
inline constexpr std::string_view plan_name = "plan";  // the stations and options of the run, for its tasks
inline constexpr std::string_view lock_name = ".lock";
inline constexpr std::string_view slurm_name = "slurm";  // job scripts and job output of the Slurm engine
inline std::filesystem::path slurm_dir(const std::filesystem::path& out) { return out / slurm_name; }

}  // namespace sitenet
