// siteprep: the input files of the checks - a series file per station, the
// station table, and quantile files of reference years - from a user's own
// CSV table or CF NetCDF station file.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "common/reference_years.h"
#include "common/run_error.h"
#include "siteprep/driver.h"

namespace {

// CLI11 prints this at the head of the general help. The defaults and rules it states are set by
// the options and checks in main and by the two commands, so a change there needs a change here.
constexpr const char* description = R"(siteprep - the input files of the checks from your own data

  siteprep series --csv FILE --meta META.tsv --out DIR --value COLUMN [options]
reads a CSV table of one row per station and time and writes, for every
station of META.tsv, DIR/<code>/series.txt ("year month day hour value" in
time order) and the station table DIR/stations.tsv (code, name, lon, lat,
series). META.tsv is tab-separated with a header naming the columns name (the
station's text in the station column), code (digits, or three characters),
lon and lat; other columns (elevation, ...) are passed over. Times are ISO 8601 dates or date-times, UTC unless they carry Z
or an offset; or separate year, month, day and hour columns. Missing values
(an empty field, NA, NaN, nan, null, N/A, None and the other texts that pandas
reads as missing, each --missing text) are skipped.

  siteprep series --netcdf FILE --variable NAME [--meta META.tsv] --out DIR
reads a CF station file (featureType timeSeries: station x time arrays or a
contiguous ragged array) through the NetCDF library; its identifiers
(cf_role timeseries_id) are the codes, or names of META.tsv, whose lon and
lat must then agree with the file's within 0.01 degrees.

  siteprep quantiles --table DIR/stations.tsv --reference Y1-Y2 [options]
writes for every station of the table DIR/<code>/quantiles_<Y1>-<Y2>.txt, the
1st to 99th percentiles of each calendar day and hour: a seasonal mean fitted
per hour (mean and three annual harmonics) plus the percentiles (Weibull,
type 6) of the anomalies within +-DAYS of the day; then adds the columns
quantiles, reference and window to the table, for
  sitenet run --stations DIR/stations.tsv ...

Every file is written whole or not at all; a refused run writes nothing.)";

// These statuses are a promise to scripts: main returns 2 from its ParseError handler and leaves
// the failures of a run to common::report_failure.
constexpr const char* footer = R"(Exit status: 0 after a run, 1 when a run is refused or fails (message
"siteprep: ..." on standard error), 2 for wrong arguments.)";

// A delimiter or decimal mark: one character, or "tab".
char one_character(const std::string& text) { return text == "tab" || text == "\\t" ? '\t' : text[0]; }

// An empty result accepts the text and any other is the error message. The text itself is left as
// given: one_character later turns the same two spellings of a tab into the character. An empty
// argument is refused here, so one_character finds a first character to return.
CLI::Validator single_character() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return text.size() == 1 || text == "tab" || text == "\\t" ? std::string() : "give one character or 'tab'";
      },
      "CHAR");
}

// The decimal mark: a point or a comma. Any other character would be taken
// for the point of a number ("1e5" with the mark 'e' read as 1.5).
CLI::Validator decimal_mark() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return text == "." || text == "," ? std::string() : "give . or , as the decimal mark";
      },
      "CHAR");
}

}  // namespace

// Works in three stages: declare the options, parse them and check the combinations CLI11 cannot
// express, then copy them into a request and run the one command. Wrong arguments thus end with
// status 2 before run_series or run_quantiles is called.
int main(int argc, char** argv) {
  CLI::App app{description, "siteprep"};
  app.footer(footer);
  app.set_version_flag("--version", std::string("siteprep ") + PROGRAM_VERSION);
  // Exactly one subcommand is required, which is why the code after parsing can take quantiles for
  // granted once series is ruled out.
  app.require_subcommand(1);
  app.get_formatter()->column_width(34);

  // CLI11 keeps references to these variables and fills them during app.parse, so they must
  // outlive it. Options bound to plain locals rather than to the request are converted or copied
  // after parsing.
  siteprep::series_request series;
  std::string delimiter = ",";
  std::string decimal = ".";
  std::vector<std::string> missing;
  std::string station_column, year_column, month_column, day_column, hour_column;
  double scale = 1.0, offset = 0.0, dither_step = 0.0;
  std::uint64_t dither_seed = 0;
  CLI::App* series_command = app.add_subcommand("series", "a series file per station and the station table");
  CLI::Option* csv_option =
      series_command->add_option("--csv", series.csv, "the CSV table: a row per station and time");
  CLI::Option* netcdf_option =
      series_command->add_option("--netcdf", series.netcdf, "a CF station file (featureType timeSeries)");
  CLI::Option* variable_option =
      series_command->add_option("--variable", series.variable, "the NetCDF file's variable of the values");
  csv_option->excludes(netcdf_option);
  // needs works in one direction only, so it is declared on both options: --netcdf and --variable
  // are accepted only together.
  netcdf_option->excludes(csv_option)->needs(variable_option);
  variable_option->needs(netcdf_option);
  series_command->add_option("--meta", series.meta,
                             "META.tsv: name, code, lon, lat of each station (needed with --csv)");
  series_command->add_option("--out", series.out, "the folder DIR of the files")->required();
  CLI::Option* value_option =
      series_command->add_option("--value", series.layout.value_column, "the CSV column of the values");
  series_command->add_option("--station", station_column, "the column of the station (none: one station)");
  CLI::Option* time_option =
      series_command->add_option("--time", series.layout.time_column, "the column of ISO 8601 times (default time)");
  // The hour completes dates read from a CSV table; a NetCDF file's times are numbers counted from
  // a reference time, so the option is refused there.
  series_command->add_option("--hour", series.layout.date_hour, "the hour of a date without one (default 0)")
      ->check(CLI::Range(0, 23))->excludes(netcdf_option);
  CLI::Option* year_option = series_command->add_option("--year-column", year_column, "the column of the year");
  CLI::Option* month_option = series_command->add_option("--month-column", month_column, "the column of the month");
  CLI::Option* day_option = series_command->add_option("--day-column", day_column, "the column of the day");
  CLI::Option* hour_option =
      series_command->add_option("--hour-column", hour_column, "the column of the hour (none: --hour)");
  // Year, month and day columns come as a set, because each of the other two needs the year. The
  // hour column is optional but needs the year as well. Excluding --time on the year is enough to
  // keep the whole set apart from it.
  year_option->needs(month_option, day_option)->excludes(time_option);
  month_option->needs(year_option);
  day_option->needs(year_option);
  hour_option->needs(year_option);
  series_command->add_option("--delimiter", delimiter, "the field delimiter (default ,; 'tab' for tabs)")
      ->check(single_character());
  series_command->add_option("--decimal", decimal, "the decimal mark, . or , (default .)")->check(decimal_mark());
  // An option bound to a vector would otherwise take several arguments in a row; here each
  // --missing takes one text and is repeated for more.
  series_command->add_option("--missing", missing, "a text that marks a missing value (repeatable)")
      ->allow_extra_args(false);
  CLI::Option* scale_option = series_command->add_option("--scale", scale, "values become value x A + B: A");
  CLI::Option* offset_option = series_command->add_option("--offset", offset, "values become value x A + B: B");
  CLI::Option* dither_option =
      series_command->add_option("--dither", dither_seed, "dither rounded values, reproducibly from this seed");
  CLI::Option* dither_step_option =
      series_command
          ->add_option("--dither-step", dither_step,
                       "the step of the rounding (default: the most common gap between the station's values)")
          ->check(CLI::PositiveNumber);
  dither_step_option->needs(dither_option);

  siteprep::quantiles_request quantiles;
  std::string reference;
  CLI::App* quantiles_command =
      app.add_subcommand("quantiles", "quantile files of reference years for the stations of the table");
  quantiles_command->add_option("--table", quantiles.table, "DIR/stations.tsv, as siteprep series wrote it")
      ->required();
  quantiles_command->add_option("--reference", reference, "the reference years Y1-Y2")->required();
  quantiles_command
      ->add_option("--window", quantiles.window, "days on either side of a day whose anomalies count (default " +
                                 std::to_string(common::preset_reference_window) + ")")
      ->check(CLI::Range(0, common::max_reference_window));
  // The delimiter splits "0,6,12,18" into four values, and the range check applies to each of
  // them.
  quantiles_command
      ->add_option("--hours", quantiles.hours, "the hours H,... (default: the hours of the reference values)")
      ->delimiter(',')
      ->check(CLI::Range(0, 23));
  quantiles_command->add_option("--min-values", quantiles.min_values,
                                "warn of cells with fewer values than this (default 100)");

  // The checks after app.parse throw CLI11's own errors, so they end in the same handlers as its
  // parsing errors, with the same form of message and status.
  try {
    app.parse(argc, argv);
    if (quantiles_command->parsed()) {
      const std::optional<common::year_range> years = common::read_year_range(reference);
      if (!years) {
        throw CLI::ValidationError("--reference", "give the reference years as Y1-Y2 with Y1 <= Y2, not '" +
                                                      reference + "'");
      }
      quantiles.first_year = years->first;
      quantiles.last_year = years->last;
    }
    if (series_command->parsed()) {
      if (csv_option->count() == 0 && netcdf_option->count() == 0) {
        throw CLI::RequiredError("give --csv FILE or --netcdf FILE");
      }
      // An empty --meta text counts as not given. With --netcdf the table may be left out, since
      // the file's identifiers can serve as codes.
      if (csv_option->count() > 0 && (value_option->count() == 0 || series.meta.empty())) {
        throw CLI::RequiredError("--csv needs --value COLUMN and --meta META.tsv");
      }
      // Compared as characters, after "tab" is translated. The defaults count too: --decimal ,
      // alone clashes with the default delimiter and needs another --delimiter beside it.
      if (one_character(delimiter) == one_character(decimal)) {
        throw CLI::ValidationError("--decimal", "the decimal mark is also the delimiter");
      }
    }
  } catch (const CLI::CallForHelp&) {
    // The help and version exceptions derive from ParseError, so their handlers must stand before
    // that one, or a request for help would end with status 2. After "siteprep series --help" the
    // list holds the series command and its own help is printed.
    std::cout << (app.get_subcommands().empty() ? app.help() : app.get_subcommands().front()->help()) << std::flush;
    // The flush above brings out a failed write, such as to a full disk, so that it shows in the
    // exit status.
    return std::cout ? 0 : 1;
  } catch (const CLI::CallForVersion&) {
    std::cout << app.version() << "\n" << std::flush;
    return std::cout ? 0 : 1;
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "siteprep: %s; see siteprep --help\n", error.what());
    return 2;
  }

  // Progress is shown only when standard error is a terminal, which keeps it out of redirected
  // logs.
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  try {
    if (series_command->parsed()) {
      siteprep::csv_layout& layout = series.layout;
      layout.delimiter = one_character(delimiter);
      layout.decimal = one_character(decimal);
      // Appended, so that the texts given with --missing add to what the layout already lists
      // instead of replacing it.
      layout.missing.insert(layout.missing.end(), missing.begin(), missing.end());
      if (!station_column.empty()) layout.station_column = station_column;
      // The needs rules above guarantee the month and day columns whenever the year column is
      // given; only the hour column has to be tested by itself.
      if (year_option->count() > 0) {
        layout.year_column = year_column;
        layout.month_column = month_column;
        layout.day_column = day_column;
        if (hour_option->count() > 0) layout.hour_column = hour_column;
      }
      // Only options really given are copied. Otherwise the request keeps the defaults of
      // value_change, and the starting values of the locals, such as scale 1.0 or seed 0, do not
      // reach it.
      if (scale_option->count() > 0) series.change.scale = scale;
      if (offset_option->count() > 0) series.change.offset = offset;
      if (dither_option->count() > 0) series.change.dither_seed = dither_seed;
      if (dither_step_option->count() > 0) series.change.dither_step = dither_step;
      series.show_progress = terminal;
      return siteprep::run_series(series);
    }
    // std::unique drops only neighbouring repeats, so the hours are sorted first: 12,0,12 becomes
    // 0,12. An empty list stays empty and keeps its meaning of each station's own hours.
    std::sort(quantiles.hours.begin(), quantiles.hours.end());
    quantiles.hours.erase(std::unique(quantiles.hours.begin(), quantiles.hours.end()), quantiles.hours.end());
    quantiles.show_progress = terminal;
    return siteprep::run_quantiles(quantiles);
  } catch (const std::exception& failure) {
    return common::report_failure("siteprep", failure);
  }
}
