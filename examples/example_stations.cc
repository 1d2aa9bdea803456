/*
 * Keeps the example network in one constant table that the data writers and the catalogue read.
 * The quantile shifts and scales distort only the quantile file, while the series follows the
 * undistorted climate, so each row's text tells what that mismatch should show. A row's position
 * matters: make_example_data seeds the station's series from its index, so a row inserted or moved
 * changes the series of the rows it displaces. New stations therefore belong at the end.
 */
#include "examples/example_stations.h"

namespace examples {

namespace {

// Shifts are added to the normal quantiles, so 0 leaves them alone. In SCN only the third slot is
// -0.3, which lowers the 12 UTC quantiles by 0.3 spreads.
constexpr std::array<double, 4> no_shift{0.0, 0.0, 0.0, 0.0};
// Scales multiply the normal quantiles, so the neutral value is 1, not 0; a scale of 0 would make
// all 99 quantiles of a slot equal.
constexpr std::array<double, 4> true_spread{1.0, 1.0, 1.0, 1.0};

// Synthetic stations of a mid-latitude network: integer codes for a
// synoptic network, three-letter codes for a network of airfields.
constexpr std::array<example_station, 12> stations{{
    {"10147", false, 9.99f, 53.63f, 1981, 2010, 2010, 9.3, 8.4, 3.2, 3.1, no_shift, true_spread, 0.0,
     "quantiles fit: flat histograms, large p-values"},
    {"10384", false, 13.40f, 52.47f, 1961, 2010, 2010, 9.6, 9.6, 3.8, 3.3, no_shift, true_spread, 0.0,
     "quantiles fit, fifty years: flat histograms, large p-values"},
    {"10513", false, 7.16f, 50.86f, 1981, 2010, 2010, 10.1, 8.0, 4.1, 3.0, no_shift, true_spread, 0.02,
     "quantiles fit, 2 % of the values missing: flat histograms"},
    {"10637", false, 8.60f, 50.05f, 1981, 2010, 2010, 10.2, 9.0, 4.4, 3.2, no_shift, {0.8, 0.8, 0.8, 0.8}, 0.0,
     "quantiles too narrow: U-shaped histograms, p-values 0"},
    {"10738", false, 9.22f, 48.69f, 1981, 2010, 2010, 9.4, 8.8, 4.6, 3.4, no_shift, {1.25, 1.25, 1.25, 1.25}, 0.0,
     "quantiles too wide: dome-shaped histograms, p-values 0"},
    {"10865", false, 11.55f, 48.16f, 1981, 2010, 2010, 8.6, 9.5, 4.9, 3.6, {-0.4, -0.4, -0.4, -0.4}, true_spread, 0.0,
     "quantiles too low (values too warm): histograms rising to the right, p-values 0"},
    {"10469", false, 12.24f, 51.43f, 1981, 2010, 2010, 9.7, 9.3, 4.0, 3.3, {0.05, 0.05, 0.05, 0.05}, true_spread, 0.0,
     "quantiles slightly too high: a gentle slope, hidden by the yearly memory of the values"},
    {"10338", false, 9.68f, 52.46f, 1991, 2010, 2010, 9.2, 8.6, 3.6, 3.2, no_shift, true_spread, 0.0,
     "quantiles fit, twenty years: flat histograms, large p-values"},
    {"BRE", true, 8.80f, 53.05f, 1981, 2010, 2010, 9.4, 8.1, 3.4, 3.0, no_shift, true_spread, 0.0,
     "quantiles fit: flat histograms, large p-values"},
    {"DRS", true, 13.75f, 51.13f, 1981, 2010, 2010, 9.5, 9.4, 4.5, 3.4, no_shift, {0.8, 1.0, 1.0, 0.85}, 0.0,
     "night quantiles (00, 18 UTC) too narrow: U-shapes at night only"},
    {"SCN", true, 7.11f, 49.21f, 1981, 2010, 2010, 9.8, 8.5, 4.3, 3.1, {0.0, 0.0, -0.3, 0.0}, true_spread, 0.0,
     "midday quantiles too low: a slope at 12 UTC only"},
    {"ERF", true, 10.96f, 50.98f, 1971, 2010, 2012, 8.0, 9.1, 4.2, 3.5, no_shift, {1.05, 1.05, 1.05, 1.05}, 0.0,
     "quantiles a little too wide, series beyond the window: a faint dome"},
}};

}  // namespace

// The span views the constant table, which lasts as long as the program, so callers may keep
// references to its stations.
std::span<const example_station> example_stations() { return stations; }

}  // namespace examples
