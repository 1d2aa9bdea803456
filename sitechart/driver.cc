#include "sitechart/driver.h"

#include <numeric>
#include <string>

#include "common/run_error.h"
#include "common/series_warnings.h"
#include "common/station.h"
#include "common/text_source.h"
#include "sitechart/chart_inputs.h"
#include "sitechart/chart_tables.h"
#include "sitechart/command_files.h"
#include "sitechart/grads_outputs.h"
#include "sitechart/parameters.h"
#include "sitechart/text_tables.h"

namespace sitechart {

namespace {

std::string sim_file_name(const parameters& params) {
  return "sim_file '" + std::string(params.sim_file.trimmed()) + "'";
}

// The plots of a series without one readable record show no values: most
// often the file holds another form (ISO dates, a CSV row of its own).
void warn_about_series(const parameters& params, const series_reading& reading) {
  common::report_time_series_lines("sitechart", sim_file_name(params), reading.lines);
  if (reading.records_read > 0) return;
  common::text_source file(params.sim_file.trimmed(), "sim_file");
  common::report_warning("sitechart", "not one record of " + sim_file_name(params) + " could be read as " +
                                          std::string(common::time_series_form) + ": " +
                                          common::first_line_shown(file));
}

time_series read_time_series_file(const parameters& params) {
  common::text_source source(params.sim_file.trimmed(), "sim_file");
  series_reading reading;
  time_series series = load_time_series(source, params, reading);
  warn_about_series(params, reading);
  return series;
}

loaded_quantiles read_quantile_file(const parameters& params, const common::station_fields& station,
                                    const time_series& series) {
  common::text_source source(params.quantile_file.trimmed(), "quantile_file");
  loaded_quantiles quantiles = load_quantiles(source, params, station, &series);
  if (quantiles.records_read == 0) {
    // The plots would show no quantiles; most often the station field does
    // not match l_code_in_char.
    common::report_warning("sitechart", "no record of quantile_file '" + std::string(params.quantile_file.trimmed()) +
                                            "' could be read (is l_code_in_char right?)");
  }
  const std::int64_t tied = std::accumulate(quantiles.tied_values.begin(), quantiles.tied_values.end(), std::int64_t{0});
  common::report_tied_values("sitechart", "the values of " + sim_file_name(params), tied,
                             present_values(series, params.miss));
  return quantiles;
}

loaded_rank_histograms read_rank_histogram_file(const parameters& params, const common::station_fields& station) {
  common::text_source source(params.rank_histogram_file.trimmed(), "rank_histogram_file");
  return load_rank_histograms(source, params, station);
}

}  // namespace

int run(std::istream& parameter_input) {
  const parameters params = read_parameters(parameter_input);

  const time_series series = read_time_series_file(params);
  // The outputs carry the station fields of the last record read: every
  // quantile record, then every rank histogram line, writes them over what
  // the records before left (field by field, so a bad record leaves those
  // before its bad value). Until a record supplies them they are miss.
  const loaded_quantiles quantiles = read_quantile_file(params, common::missing_station(params.miss), series);
  const loaded_rank_histograms ranks =
      params.include_rank_histograms
          ? read_rank_histogram_file(params, quantiles.station)
          : loaded_rank_histograms{missing_rank_histograms(params.miss), quantiles.station};
  const common::station_fields& station = ranks.station;
  const rank_histograms& histograms = ranks.histograms;

  const plot_ranges ranges = compute_plot_ranges(series, quantiles.table, histograms, params.miss);
  write_command_files(params, ranges, station, histograms);

  write_grads_time_series(params.grads_data_time_series.trimmed(), series, quantiles.table);
  if (params.include_rank_histograms) {
    write_grads_rank_histograms(params.grads_data_rank_histogram.trimmed(), histograms);
  }

  write_time_series_table(params.txt_data_time_series.trimmed(), params, station, series);
  write_quantile_table(params.txt_data_quantiles.trimmed(), params, station, quantiles.table);
  if (params.include_rank_histograms) {
    write_rank_histogram_table(params.txt_data_rank_histogram.trimmed(), params, station, histograms);
  }
  return 0;
}

}  // namespace sitechart
