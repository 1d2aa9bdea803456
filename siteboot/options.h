// siteboot's command-line options, for siteboot itself and for the programs
// that start it: the null models it knows (their names are null_name's), the
// limits and presets of the options, and the argument vector of a run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/reference_years.h"
#include "siteboot/null_models.h"
#include "siteboot/reference_years.h"
#include "siteboot/year_correlation.h"

namespace siteboot {

using sample_count = std::int64_t;

inline constexpr sample_count min_samples = 1;
inline constexpr sample_count max_samples = 1000000;
inline constexpr sample_count preset_samples = 1000;
inline constexpr std::uint64_t preset_seed = 1;
inline constexpr null_kind preset_null = null_kind::ar1_year;
inline constexpr int max_threads = 1024;

// The nulls that --null offers, in the order that --help lists them.
inline constexpr std::array<null_kind, 3> offered_nulls{null_kind::ar1_year, null_kind::ar1, null_kind::independent};

struct run_settings {
  sample_count samples = preset_samples;
  std::uint64_t seed = preset_seed;
  null_kind null = preset_null;
  std::optional<double> year_correlation;  // rho of the yearly offsets; unset: the station's own (ar1-year)
  // A network's prior on the lag-one correlation of the yearly means: the
  // station's own is shrunk toward it (ar1-year, without year_correlation).
  std::optional<year_correlation_prior> rho_prior;
  std::optional<reference_period> reference;  // the quantiles' reference years: simulated and re-estimated per sample
  int threads = 1;
  // Only the station's facts, on standard output: what a network needs to
  // estimate its rho before the stations' samples are drawn with it.
  bool facts_only = false;
  bool show_progress = false;  // a progress line on standard error (never passed as an option)
};

// The names of the offered nulls, for --null's check and messages.
std::vector<std::string> null_names();

// The null of that name; nullopt when siteboot offers none by it.
std::optional<null_kind> null_named(std::string_view name);

// "ar1-year|ar1|independent"
std::string null_choices();

// rho as an argument and a record: the shortest text that reads back as the same double.
std::string year_correlation_text(double rho);

// The widest window of days around a calendar day that a quantile file can be
// estimated with (half a year each way), and the one siteprep uses unless told.
inline constexpr std::int32_t max_reference_window = common::max_reference_window;
inline constexpr std::int32_t preset_reference_window = common::preset_reference_window;

// The reference years "Y1-Y2" of --reference (and of a station table's
// reference column) with the window of days; throws common::run_error naming
// the text when it is no such period.
reference_period reference_period_of(std::string_view years, std::int32_t window);

// "Y1-Y2"
std::string reference_years_text(const reference_period& period);

// The arguments that start a siteboot run with these settings.
std::vector<std::string> siteboot_arguments(const run_settings& settings);

}  // namespace siteboot
