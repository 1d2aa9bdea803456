/*
 * Builds one HTML page about a network run in a single string and writes it to disk in one go at
 * the end. write_report calls the section functions in page order, and each appends its own
 * heading and content to that string; small cell helpers turn single values into table cells.
 * Charts are inline SVG and the pooled map is embedded as base64, while hour maps and station
 * plots are links relative to the page's folder. Cells of the station table carry a data-value
 * besides their text, which the script at the page's end sorts by. Text from outside has to pass
 * through escape exactly once on its way in.
 */
#include "sitenet/outputs/report_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "common/joined.h"
#include "common/text_fields.h"
#include "common/whole_file.h"
#include "siteboot/value_grid.h"
#include "sitenet/outputs/station_plot_names.h"
#include "sitenet/run_directory.h"

namespace sitenet::outputs {
namespace {

// Works byte by byte, so UTF-8 sequences pass unchanged. Both kinds of quote are replaced because
// results also go into attributes such as title and data-code. Escaping twice shows on the page:
// "<" becomes "&lt;" and then "&amp;lt;".
std::string escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A relative path as a link target: every byte outside the unreserved
// characters and the slash percent-encoded.
std::string link_target(const std::filesystem::path& relative) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : relative.generic_string()) {
    // A plain char may be negative, which std::isalnum does not accept and which would give a
    // negative index into hex below. As unsigned, a blank (0x20) becomes %20 and the UTF-8 bytes
    // C3 A9 become %C3%A9.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += c;
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

// Packs three bytes into 24 bits and writes them as four characters of six bits each, so the
// result is a third longer than the input. "Man" is 0x4D616E, split into 19, 22, 5 and 46, which
// gives "TWFu".
std::string base64(std::string_view bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts come before the shifts because a negative char would spread its sign bits over the
    // other two bytes.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  // One or two bytes may remain, and the missing ones count as zero bits. One byte gives two
  // characters and "==", two give three characters and "=": "M" alone becomes "TQ==". An input
  // whose length is a multiple of three, or zero, skips this.
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v =
        static_cast<unsigned char>(bytes[i]) << 16 | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += two ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// snprintf cuts a text longer than 63 characters instead of running past the buffer. NaN is not
// treated here, so callers that may hold one test for it first.
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Takes a fraction, not a percentage: 0.0123 gives "1.2 %". NaN, a share of nothing, gives a dash.
std::string percent(float share) { return std::isnan(share) ? "–" : fixed(100.0 * share, 1) + " %"; }

// Compares magnitudes, so a value at or beyond the missing value counts as missing whatever its
// sign: with miss = -999, both -999 and 1000 are missing. NaN fails the comparison and is not
// present either.
bool present(float value, float miss) { return std::fabs(value) < std::fabs(miss); }

std::string read_bytes(const std::filesystem::path& path) {
  return common::read_needed_file(path);  // a FIFO is refused, not waited on
}

// A table cell whose data-value the sorting script compares; missing values
// have an empty one and stay at the end whichever way the column is sorted.
std::string number_cell(float value, float miss, int decimals, std::string_view shade = "") {
  // shade is appended straight to the class name, so it has to begin with a blank, as " p0" does.
  // NaN is tested before present(), which would otherwise turn it into a dash; both cases leave
  // data-value empty.
  const std::string open = "<td class=\"num" + std::string(shade) + "\" data-value=\"";
  if (std::isnan(value)) return open + "\">NaN</td>";
  if (!present(value, miss)) return open + "\">–</td>";
  char key[32];
  // Nine significant digits tell any two floats apart, so the sort still separates values that
  // look equal at the few decimals shown.
  std::snprintf(key, sizeof key, "%.9g", value);
  return open + key + "\">" + fixed(value, decimals) + "</td>";
}

// Goes into the style element as it stands, without escaping. Its selectors depend on names
// written elsewhere: p0 to p2 come from p_value_shade, fallback from null_cell and tied_cell, and
// the ids stations and filter from station_table.
constexpr const char* page_style = R"css(
body { font: 15px/1.4 system-ui, sans-serif; margin: 1.5em 2em; color: #222; }
h1 { font-size: 1.5em; } h2 { font-size: 1.2em; margin-top: 1.8em; }
table { border-collapse: collapse; }
th, td { padding: 0.2em 0.6em; border-bottom: 1px solid #ddd; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
table.settings th { text-align: left; font-weight: normal; color: #555; }
#stations th { cursor: pointer; position: sticky; top: 0; background: #f4f4f4; white-space: nowrap; }
#stations th[aria-sort=ascending]::after { content: " ▲"; }
#stations th[aria-sort=descending]::after { content: " ▼"; }
#stations tr:hover td { background: #f8f4e8; }
td.fallback { color: #a04000; }
.p0 { background: #f3c6c6; } .p1 { background: #f9d9c6; } .p2 { background: #fcebc8; }
img.map { max-width: 100%; border: 1px solid #ddd; }
.charts { display: flex; flex-wrap: wrap; gap: 2em; }
figure { margin: 0; } figcaption { color: #555; }
input#filter { font: inherit; padding: 0.2em 0.4em; margin-bottom: 0.6em; width: 20em; }
code { background: #f4f4f4; padding: 0 0.2em; }
)css";

// Sorting by a header click (numbers by their data-value, missing ones last)
// and filtering the rows by text.
constexpr const char* page_script = R"js(
(function () {
  const table = document.getElementById('stations');
  const body = table.tBodies[0];
  function sortBy(th) {
    const index = Array.prototype.indexOf.call(th.parentNode.children, th);
    const numeric = th.dataset.type === 'number';
    const ascending = th.getAttribute('aria-sort') !== 'ascending';
    for (const other of th.parentNode.children) other.removeAttribute('aria-sort');
    th.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
    const key = row => numeric ? row.cells[index].dataset.value : row.cells[index].textContent;
    const rows = Array.from(body.rows);
    rows.sort((a, b) => {
      const x = key(a), y = key(b);
      if (numeric) {
        if (x === '' || y === '') return (x === '') - (y === '');
        return ascending ? x - y : y - x;
      }
      return ascending ? x.localeCompare(y) : y.localeCompare(x);
    });
    for (const row of rows) body.appendChild(row);
  }
  for (const th of table.tHead.rows[0].cells) {
    th.tabIndex = 0;
    th.addEventListener('click', () => sortBy(th));
    th.addEventListener('keydown', e => { if (e.key === 'Enter') sortBy(th); });
  }
  document.getElementById('filter').addEventListener('input', e => {
    const text = e.target.value.trim().toLowerCase();
    for (const row of body.rows) row.hidden = text !== '' && !row.textContent.toLowerCase().includes(text);
  });
})();
)js";

// Counts the stations' conditions in one pass first, since several rows are written only when
// their count is above zero, then adds the settings in reading order.
void settings_section(std::string& html, const network_settings& settings, const network_results& network) {
  const std::string hours = common::joined(settings.hours, ", ", hour_name);
  // value is inserted unescaped because some rows pass markup such as sub and code elements. A
  // caller with text from outside has to escape it before the call.
  auto row = [&](std::string_view name, const std::string& value) {
    html += "<tr><th>" + std::string(name) + "</th><td>" + value + "</td></tr>\n";
  };
  html += "<h2>Settings</h2>\n<table class=settings>\n";
  // These counts may overlap: one station can have both many ties and a null that fell back. Only
  // empty is subtracted from the number of stations, to give those with results.
  std::size_t empty = 0, fallbacks = 0, tied = 0, uncalibrated = 0;
  for (const station_row& s : network.stations) {
    empty += without_values(s) ? 1 : 0;
    fallbacks += null_fell_back(s, settings) ? 1 : 0;
    tied += many_ties(s) ? 1 : 0;
    uncalibrated += s.runs_not_calibrated ? 1 : 0;
  }
  // A station without values ran well but has nothing to test: counted apart.
  row("Stations", std::to_string(network.stations.size() - empty) + " with results, " +
                      (empty > 0 ? std::to_string(empty) + " without values, " : "") +
                      std::to_string(network.failed.size()) + " failed");
  if (tied > 0) {
    row("Ties", std::to_string(tied) + (tied == 1 ? " station has" : " stations have") +
                    " more than 1 % of their values equal to a quantile (rounded values?): see the column Tied");
  }
  if (uncalibrated > 0) {
    row("Calibration", std::to_string(uncalibrated) + (uncalibrated == 1 ? " station: " : " stations: ") +
                           escape(siteboot::runs_not_calibrated_text) +
                           " (runs of equal quantiles on the grid of their rounded values that stay put through "
                           "the year: their p-values cannot be trusted); see the column Null");
  }
  // Months below 10 get a leading zero, so January 1991 to December 2020 reads "1991-01 to
  // 2020-12".
  row("Date window", escape(std::to_string(settings.year1) + "-" + (settings.month1 < 10 ? "0" : "") +
                            std::to_string(settings.month1) + " to " + std::to_string(settings.year2) + "-" +
                            (settings.month2 < 10 ? "0" : "") + std::to_string(settings.month2)));
  row("Hours (UTC)", escape(hours) + ", and all of them pooled");
  row("Null model", escape(settings.null_model) +
                        (fallbacks > 0 ? " (" + std::to_string(fallbacks) +
                                             (fallbacks == 1 ? " station fell" : " stations fell") +
                                             " back to another null: see the column Null)"
                                       : ""));
  // A set year_correlation is one value for the whole network and takes a single row. Otherwise
  // each group's prior gets a row, and an empty group name leaves the group out of the label;
  // without priors there is no row at all.
  if (settings.year_correlation) {
    row("Yearly offsets' correlation &rho;", fixed(*settings.year_correlation, 4));
  } else {
    for (const auto& [group, prior] : settings.year_correlation_priors) {
      // The weight in this text grows with Y: with A = 0.04, Y = 25 gives 0.04 / (0.04 + 0.04) =
      // 0.5, and Y = 100 gives 0.8. The cell in the rho column shows the weight that a station
      // got.
      row(group.empty() ? "Yearly offsets' correlation &rho;"
                        : "Yearly offsets' correlation &rho;, group " + escape(group),
          "each station's own: its lag-one correlation r<sub>1</sub> of its yearly means shrunk toward the "
          "mean " + fixed(prior.lag_one, 4) + " with weight A / (A + 1/Y), A = " + fixed(prior.between, 4) +
              "; &rho; = " + fixed(prior.rho, 4) + " where a station has too few years (see the column &rho;)");
    }
  }
  row("Bootstrap samples", std::to_string(settings.samples));
  row("Seed", std::to_string(settings.seed));
  row("p-value bins", std::to_string(settings.nbins_p));
  row("Missing value", escape(fixed(settings.miss, 1)));
  row("Command", "<code>" + escape(settings.command_line) + "</code>");
  html += "</table>\n";
}

// Takes the last entry of maps.files as the pooled map, so the pooled line has to be the last of
// network.hours. draw_p_value_maps sizes files by the hours even when it draws nothing, which
// keeps back() valid as long as there is one hour.
void map_section(std::string& html, const drawn_maps& maps, const network_results& network,
                 const std::filesystem::path& page_dir) {
  html += "<h2>p-values of the pooled line</h2>\n";
  const std::filesystem::path& pooled = maps.files.back();
  if (pooled.empty()) {
    html += "<p>No maps were drawn: " + escape(maps.not_drawn) + ".</p>\n";
    return;
  }
  // The pooled map travels inside the page and is still seen when the page is copied alone; the
  // links to the hour maps need the run's folders beside it.
  html +=
      "<img class=map id=pooled-map alt=\"map of the stations' p-value classes, all hours pooled\" "
      "src=\"data:image/png;base64," +
      base64(read_bytes(pooled)) + "\">\n<p>Maps of each hour:";
  // Stops before the last entry, the pooled map shown above. Writing k + 1 < size() rather than k
  // < size() - 1 avoids the unsigned wrap for an empty list.
  for (std::size_t k = 0; k + 1 < network.hours.size(); ++k) {
    html += " <a href=\"" + link_target(std::filesystem::relative(maps.files[k], page_dir)) + "\">" +
            hour_title(network.hours[k]) + "</a>";
  }
  html += "</p>\n";
}

// Bars in multiples of the height of a flat histogram, with the flat level
// as a red line; x_ticks are (fraction of the width, label).
std::string bar_chart(const std::vector<float>& bars, const std::vector<std::pair<double, std::string>>& x_ticks,
                      const std::string& x_label, const std::string& y_label) {
  // Edges of the plot area in SVG units, where y grows downward: 620 wide and 250 high inside the
  // 700 x 310 drawing. The space around it holds the tick labels and axis titles.
  const double left = 60, right = 680, top = 15, bottom = 265;
  // Starting from 1 keeps the flat level inside the chart even when the bars are all lower or
  // there are none.
  double highest = 1.0;
  for (const float b : bars) {
    if (std::isfinite(b)) highest = std::max(highest, double{b});
  }
  double step = 0.25;
  // Takes the finest step that covers the highest bar, plus 5 % of headroom, in at most six
  // intervals. A highest bar of 2.0 needs 2.1 / 0.25 = 8.4 intervals, too many, but 2.1 / 0.5 =
  // 4.2, so the step is 0.5 and y_max becomes 2.5. If no step suffices, the last one stays and
  // more grid lines are drawn.
  for (const double s : {0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) {
    step = s;
    if (highest * 1.05 / s <= 6) break;
  }
  const double y_max = std::ceil(highest * 1.05 / step) * step;
  // Maps 0 to the bottom edge and y_max to the top one. With y_max = 1.25 the flat level lies at
  // 265 - 250 * 1 / 1.25 = 65.
  auto y_of = [&](double v) { return bottom - (bottom - top) * v / y_max; };
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=700 height=310 viewBox=\"0 0 700 310\" role=img>\n";
  // The small slack keeps the top grid line should the summed steps end a rounding error above
  // y_max. Labels have two decimals only for steps below 1, where 0.25 needs them.
  for (double v = 0; v <= y_max + 1e-9; v += step) {
    svg += "<line x1=" + fixed(left, 1) + " x2=" + fixed(right, 1) + " y1=" + fixed(y_of(v), 1) +
           " y2=" + fixed(y_of(v), 1) + " stroke=\"#ddd\"/><text x=" + fixed(left - 6, 1) +
           " y=" + fixed(y_of(v) + 4, 1) + " font-size=11 text-anchor=end>" + fixed(v, step < 1 ? 2 : 0) + "</text>\n";
  }
  // Counting at least one bar avoids a division by zero for an empty chart. Each bar fills 84 % of
  // its slot with 8 % free on either side; with 100 bars a slot is 6.2 units wide.
  const double width = (right - left) / static_cast<double>(std::max<std::size_t>(bars.size(), 1));
  for (std::size_t i = 0; i < bars.size(); ++i) {
    // NaN, infinite and zero bars leave their slot empty, so the bars after them keep their places
    // under the ticks.
    if (!std::isfinite(bars[i]) || bars[i] <= 0) continue;
    svg += "<rect x=" + fixed(left + width * (static_cast<double>(i) + 0.08), 2) + " y=" + fixed(y_of(bars[i]), 2) +
           " width=" + fixed(width * 0.84, 2) + " height=" + fixed(bottom - y_of(bars[i]), 2) + " fill=\"#3a6fc4\"/>\n";
  }
  // Drawn after the bars, since later SVG elements cover earlier ones and tall bars would hide the
  // line.
  svg += "<line x1=" + fixed(left, 1) + " x2=" + fixed(right, 1) + " y1=" + fixed(y_of(1.0), 1) +
         " y2=" + fixed(y_of(1.0), 1) + " stroke=\"#d22\" stroke-width=\"2\"/>\n";
  svg += "<line x1=" + fixed(left, 1) + " x2=" + fixed(right, 1) + " y1=" + fixed(bottom, 1) +
         " y2=" + fixed(bottom, 1) + " stroke=\"#444\"/>\n";
  for (const auto& [at, label] : x_ticks) {
    const double x = left + (right - left) * at;
    svg += "<text x=" + fixed(x, 1) + " y=" + fixed(bottom + 16, 1) + " font-size=11 text-anchor=middle>" +
           escape(label) + "</text>\n";
  }
  svg += "<text x=" + fixed((left + right) / 2, 1) + " y=303 font-size=12 text-anchor=middle>" + escape(x_label) +
         "</text>\n<text x=14 y=" + fixed((top + bottom) / 2, 1) +
         " font-size=12 text-anchor=middle transform=\"rotate(-90 14 " + fixed((top + bottom) / 2, 1) + ")\">" +
         escape(y_label) + "</text>\n</svg>\n";
  return svg;
}

// Scales both pooled histograms so that a flat one has height 1, the level bar_chart marks in red.
void histogram_section(std::string& html, const sitepool::pooled_statistics& stats, const network_settings& settings) {
  const auto& n = stats.n_per_hour[common::pooled_hour];
  html += "<h2>Over all stations, all hours pooled</h2>\n<div class=charts>\n";
  std::vector<float> q(common::n_bins);
  // A flat rank histogram holds 0.01 in each of 100 bins, which the factor turns into 1; a bin of
  // 0.02 is drawn at 2.
  for (std::size_t i = 0; i < common::n_bins; ++i) q[i] = 100.0f * stats.q_pooled[common::pooled_hour][i];
  std::vector<std::pair<double, std::string>> rank_ticks{{0.005, "1"}};
  // Ranks name bins, not edges, so a tick goes to its bin's middle: rank 10 lies at 0.095 of the
  // width and rank 100 at 0.995.
  for (int r = 10; r <= 100; r += 10) rank_ticks.push_back({(r - 0.5) / 100.0, std::to_string(r)});
  html += "<figure id=mean-rank-histogram>" +
          bar_chart(q, rank_ticks, "rank bin (1: below the 1st quantile, 100: above the 99th)",
                    "mean frequency / flat level") +
          "<figcaption>Mean rank histogram of the " + std::to_string(n) +
          " stations with data; red: flat.</figcaption></figure>\n";

  // settings.nbins_p has to be the number that stats was built with; with another one the bars
  // would be cut off or padded, and scaled wrongly. For 20 bins a uniform share of 0.05 becomes 20
  // * 0.05 = 1.
  std::vector<float> p(static_cast<std::size_t>(settings.nbins_p));
  for (std::size_t i = 0; i < p.size(); ++i) {
    p[i] = static_cast<float>(settings.nbins_p) * stats.p_hist[common::pooled_hour][i];
  }
  std::vector<std::pair<double, std::string>> p_ticks;
  // p-values are continuous, so these ticks mark positions from 0.0 to 1.0 along the axis and not
  // the middles of bins.
  for (int t = 0; t <= 10; ++t) p_ticks.push_back({t / 10.0, fixed(t / 10.0, 1)});
  html += "<figure id=p-value-histogram>" +
          bar_chart(p, p_ticks, "p-value (" + std::to_string(settings.nbins_p) + " bins)",
                    "share of stations / flat level") +
          "<figcaption>Histogram of the stations' p-values; red: uniform, as where the quantiles "
          "fit.</figcaption></figure>\n</div>\n";
}

void shares_section(std::string& html, const sitepool::pooled_statistics& stats, const network_results& network) {
  html +=
      "<h2>Shares of small p-values</h2>\n<table id=shares>\n<thead><tr><th>Hour</th><th>Stations with "
      "data</th><th>p ≤ 0.001</th><th>p ≤ 0.01</th><th>p ≤ 0.05</th></tr></thead>\n<tbody>\n";
  for (const std::int32_t h : network.hours) {
    // The arrays in stats are indexed by the hour's own number, the pooled line at
    // common::pooled_hour, and not by the position in network.hours.
    const auto i = static_cast<std::size_t>(h);
    html += "<tr><td>" + hour_title(h) + "</td><td class=num>" + std::to_string(stats.n_per_hour[i]) +
            "</td><td class=num>" + percent(stats.p_le_001[i]) + "</td><td class=num>" + percent(stats.p_le_01[i]) +
            "</td><td class=num>" + percent(stats.p_le_05[i]) + "</td></tr>\n";
  }
  html +=
      "</tbody>\n</table>\n<p>Where the quantiles describe the values, about 0.1 %, 1 % and 5 % of the stations "
      "fall below these thresholds.</p>\n";
}

// Per hour over the stations: how many p-values are small, how many would be
// by chance alone, and how many remain once the share of false discoveries
// is held at 5 %.
void discoveries_section(std::string& html, const network_settings& settings, const network_results& network) {
  // The method changes only the wording here; the counts in the table were worked out beforehand
  // and are taken from network.discoveries.
  const bool by = settings.fdr == common::fdr_method::benjamini_yekutieli;
  html += std::string("<h2>Many stations, many tests</h2>\n<p>Among many stations some p-values are small by "
                      "chance alone. The q-value of a station (") +
          (by ? "Benjamini–Yekutieli, valid under any dependence between stations"
              : "Benjamini–Hochberg, for independent or positively dependent stations") +
          ") bounds the expected share of false discoveries among the stations with q ≤ 0.05 at 5 %.</p>\n"
          "<table id=discoveries>\n<thead><tr><th>Hour</th><th>Stations tested</th><th>p ≤ 0.05</th>"
          "<th>By chance</th><th>q ≤ 0.05</th><th>Tail estimates</th><th>Samples for none</th></tr></thead>\n"
          "<tbody>\n";
  // Unlike the arrays in sitepool's statistics, network.discoveries is indexed by the position in
  // network.hours.
  for (std::size_t k = 0; k < network.hours.size(); ++k) {
    const common::hour_discoveries& d = network.discoveries[k];
    // Estimates from the tail and mere bounds are counted together, as neither is a counted share.
    // When there are none, the number of samples needed has no meaning and a dash takes its place.
    const std::int32_t estimated = d.tail_estimates + d.bounds;
    html += "<tr><td>" + hour_title(network.hours[k]) + "</td><td class=num>" + std::to_string(d.tested) +
            "</td><td class=num>" + std::to_string(d.significant) + "</td><td class=num>" +
            fixed(d.expected_by_chance, 1) + "</td><td class=num>" + std::to_string(d.discoveries) +
            "</td><td class=num>" + std::to_string(estimated) + "</td><td class=num>" +
            (estimated > 0 ? std::to_string(d.samples_needed) : std::string("–")) + "</td></tr>\n";
  }
  html +=
      "</tbody>\n</table>\n<p>Where no bootstrap sample reached a station's MSD, its p-value is estimated from "
      "the tail of the samples; with the number of samples in the last column none would have been needed.</p>\n";
}

// Links to the PNG plots that draw_station_charts left in the station's
// charts folder.
std::string chart_links(const station_row& s, const std::filesystem::path& page_dir) {
  const std::filesystem::path charts = s.dir / charts_name;
  // With an error code, a missing or unreadable folder gives an empty cell instead of an exception
  // that would cost the whole report. If opening the folder fails, the iterator equals the end and
  // the loop does not run.
  std::error_code failure;
  if (!std::filesystem::is_directory(charts, failure)) return "";
  std::vector<std::filesystem::path> pngs;
  for (const auto& entry : std::filesystem::directory_iterator(charts, failure)) {
    if (entry.path().extension() == plot_extension) pngs.push_back(entry.path());
  }
  // Directory order is unspecified; sorting gives the links the same order in every run.
  std::sort(pngs.begin(), pngs.end());
  return common::joined(pngs, " ", [&](const std::filesystem::path& png) {
    std::string label = png.stem().string();
    // The long common start of the file name is swapped for a short word to keep the cell narrow.
    // Names with neither start are shown whole, without their extension.
    if (label.starts_with(time_series_plot_start)) label = "series " + label.substr(time_series_plot_start.size());
    if (label.starts_with(rank_histogram_plot_start))
      label = "histogram " + label.substr(rank_histogram_plot_start.size());
    return "<a href=\"" + link_target(std::filesystem::relative(png, page_dir)) + "\">" + escape(label) + "</a>";
  });
}

// The names begin with a blank because callers append them to the class "num". Every class other
// than the three small ones, whatever its cause, gets no shade.
std::string_view p_value_shade(const hour_result& hour, float miss) {
  switch (classify_p_value(hour, miss)) {
    case p_value_class::below_0001:
      return " p0";
    case p_value_class::below_001:
      return " p1";
    case p_value_class::below_005:
      return " p2";
    default:
      return "";
  }
}

// A p- or q-value from the bootstrap columns, marked "*" where it is a tail
// estimate or bound; "–" where there is none.
std::string estimate_cell(double value, bool estimated) {
  // The empty data-value makes the script keep the row at the end in both sort directions.
  if (std::isnan(value)) return "<td class=num data-value=\"\">–</td>";
  char key[32];
  std::snprintf(key, sizeof key, "%.9g", value);
  // With three decimals 0.00042 would read 0.000, so values below 0.001 are written as 4.20e-04.
  // The lambda is there only to give the conditional a buffer of its own.
  const std::string shown = value < 0.001 ? [&] {
    char text[32];
    std::snprintf(text, sizeof text, "%.2e", value);
    return std::string(text);
  }()
                                          : fixed(value, 3);
  return std::string("<td class=num data-value=\"") + key + "\">" + shown + (estimated ? "*" : "") + "</td>";
}

// The null the station's samples were drawn under, marked where it is not
// the one asked for, with siteboot's reason where it gave one (in the text
// and as the cell's title), or where no null is calibrated; "–" where
// siteboot left no facts.
std::string null_cell(const station_row& s, const network_settings& settings) {
  // The order of the tests matters: an empty name leaves nothing to show, and the fallback branch
  // has to come before the test for calibration, since it adds that note itself and a station may
  // have both conditions.
  if (s.null_used.empty()) return "<td>–</td>";
  const std::string uncalibrated =
      s.runs_not_calibrated ? std::string("; ") + siteboot::runs_not_calibrated_text : std::string();
  if (null_fell_back(s, settings)) {
    if (s.null_fallback.empty()) {
      return "<td class=fallback>" + escape(s.null_used) + " (fallback)" + escape(uncalibrated) + "</td>";
    }
    // Escaped once and then used twice, in the title attribute and in the text; the attribute is
    // why quotes have to be replaced too.
    const std::string why = escape(s.null_fallback);
    return "<td class=fallback title=\"" + escape(settings.null_model) + " fell back: " + why + "\">" +
           escape(s.null_used) + " (fallback: " + why + ")" + escape(uncalibrated) + "</td>";
  }
  if (s.runs_not_calibrated) return "<td class=fallback>" + escape(s.null_used + uncalibrated) + "</td>";
  return "<td>" + escape(s.null_used) + "</td>";
}

// The share of tied values in percent, marked above 1 %; "–" where unknown.
std::string tied_cell(const station_row& s) {
  if (std::isnan(s.tied_share)) return "<td class=num data-value=\"\">–</td>";
  char key[32];
  std::snprintf(key, sizeof key, "%.9g", s.tied_share);
  // data-value keeps the fraction while the text shows percent, so a share of 0.012 reads "1.2 %".
  // The column sorts alike either way.
  return std::string("<td class=\"num") + (many_ties(s) ? " fallback" : "") + "\" data-value=\"" + key + "\">" +
         fixed(100.0 * s.tied_share, 1) + " %</td>";
}

// The rho of the station's yearly offsets and where it came from: the
// weight of its own r1 where it was shrunk toward the network's prior; "–"
// where siteboot's facts do not say (another null, an older siteboot).
std::string rho_cell(const station_row& s) {
  // The source is optional and is dereferenced below, so this test has to come first.
  if (!s.year_correlation_from) return "<td class=num data-value=\"\">–</td>";
  char key[32];
  std::snprintf(key, sizeof key, "%.9g", s.year_correlation);
  std::string origin(siteboot::year_correlation_source_name(*s.year_correlation_from));
  // The weight is shown only for a shrunk value; NaN would otherwise be printed as a number.
  if (*s.year_correlation_from == siteboot::year_correlation_source::shrunk && !std::isnan(s.year_correlation_weight)) {
    origin += ", weight " + fixed(s.year_correlation_weight, 2);
  }
  return std::string("<td class=num data-value=\"") + key + "\">" + fixed(s.year_correlation, 3) + " (" +
         escape(origin) + ")</td>";
}

// The header and the rows are built by separate loops but must agree column by column, because the
// script finds a cell by its header's position. There are seven fixed columns, three for each hour
// and three at the end: 19 for two hours and the pooled line. A new column has to be added to both
// at the same place.
void station_table(std::string& html, const network_settings& settings, const network_results& network,
                   const std::filesystem::path& page_dir) {
  html +=
      "<h2>Stations</h2>\n<p>Click a column's name to sort by it; p-values at or below 0.05 are shaded.</p>\n"
      "<input id=filter type=search placeholder=\"filter rows by text\" aria-label=\"filter rows by text\">\n"
      "<table id=stations>\n<thead><tr><th data-type=text data-column=code>Station</th>"
      "<th data-type=text data-column=name>Name</th>"
      "<th data-type=number data-column=lon>Lon</th><th data-type=number data-column=lat>Lat</th>"
      "<th data-type=text data-column=null>Null</th><th data-type=number data-column=tied>Tied</th>"
      "<th data-type=number data-column=rho>&rho;</th>";
  for (const std::int32_t h : network.hours) {
    const std::string name = hour_name(h);
    // Only the visible heading says "pooled"; data-column keeps hour_name's form for every line.
    const std::string shown = h == common::pooled_hour ? "pooled" : name;
    html += "<th data-type=number data-column=count-" + name + ">n " + shown +
            "</th><th data-type=number data-column=msd-" + name + ">MSD " + shown +
            "</th><th data-type=number data-column=p-" + name + ">p " + shown + "</th>";
  }
  html +=
      "<th data-type=number data-column=q-pooled>q pooled</th><th data-type=number data-column=any-hour>p any "
      "hour</th><th data-type=text data-column=plots>Plots</th></tr></thead>\n<tbody>\n";
  for (const station_row& s : network.stations) {
    html += "<tr data-code=\"" + escape(s.code) + "\"><td>" + escape(s.code) + "</td><td>" + escape(s.name) +
            "</td>" + number_cell(s.lon, settings.miss, 3) + number_cell(s.lat, settings.miss, 3) +
            null_cell(s, settings) + tied_cell(s) + rho_cell(s);
    // Goes by the station's own lines, which must be as many as network.hours for the cells to
    // stay under their headers. p_estimates is read at the same k and must be at least as long.
    for (std::size_t k = 0; k < s.hours.size(); ++k) {
      const hour_result& r = s.hours[k];
      // N: the samples of the station's own bootstrap file where it was read.
      const std::int64_t samples = s.p_estimates[k].samples > 0 ? s.p_estimates[k].samples
                                                                 : static_cast<std::int64_t>(settings.samples);
      char key[32];
      std::snprintf(key, sizeof key, "%d", r.count);
      // For a count of zero the missing value is handed to number_cell in place of the MSD, which
      // gives a dash and an empty sort key.
      html += std::string("<td class=num data-value=\"") + key + "\">" + key + "</td>" +
              number_cell(r.count == 0 ? settings.miss : r.msd, settings.miss, 4);
      // An hour without values has no MSD to test, whatever the line holds.
      const float p = r.count == 0 ? settings.miss : r.p_value;
      // Exactly zero is set apart because number_cell would print "0.000", which claims more than
      // the samples can show. With 1000 samples the cell reads "< 1/1000", and its key of 0 sorts
      // before every positive p-value.
      if (p == 0.0f) {
        // No sample reached the MSD: the counted share is below one in N.
        html += std::string("<td class=\"num") + std::string(p_value_shade(r, settings.miss)) +
                "\" data-value=\"0\">&lt; 1/" + std::to_string(samples) + "</td>";
      } else {
        html += number_cell(p, settings.miss, 3, p_value_shade(r, settings.miss));
      }
    }
    // The last q-value belongs to the pooled line, so q_values must not be empty. It never gets
    // the asterisk, whereas the any-hour p-value gets it unless it was counted directly.
    html += estimate_cell(s.q_values.back(), false) +
            estimate_cell(s.any_hour.p, s.any_hour.source != common::p_value_source::counted);
    html += "<td>" + chart_links(s, page_dir) + "</td></tr>\n";
  }
  html += "</tbody>\n</table>\n";
}

// The heading is written even when no station failed, so that the reader sees the question
// answered and not left out.
void failed_section(std::string& html, const network_results& network) {
  html += "<h2>Failed stations</h2>\n";
  if (network.failed.empty()) {
    html += "<p>None.</p>\n";
    return;
  }
  html +=
      "<table id=failed>\n<thead><tr><th>Station</th><th>Program</th><th>Exit status</th><th>Message</th>"
      "</tr></thead>\n<tbody>\n";
  for (const failed_station& f : network.failed) {
    // Program names and messages are text from outside and may hold "<" or "&", hence the
    // escaping.
    html += "<tr><td>" + escape(f.code) + "</td><td>" + escape(f.failure.program) + "</td><td class=num>" +
            std::to_string(f.failure.exit_status) + "</td><td>" + escape(f.failure.message) + "</td></tr>\n";
  }
  html += "</tbody>\n</table>\n";
}

}  // namespace

// The section functions share nothing but the string they append to, so the order of the calls
// below is the order on the page.
void write_report(const std::filesystem::path& path, const network_settings& settings, const network_results& network,
                  const sitepool::pooled_statistics& stats, const drawn_maps& maps) {
  // Made absolute first because a bare "report.html" has an empty parent path, which is no base
  // for relative links; run from /data/run it gives /data/run.
  const std::filesystem::path page_dir = std::filesystem::absolute(path).parent_path();
  std::string html =
      "<!DOCTYPE html>\n<html lang=en>\n<head>\n<meta charset=utf-8>\n<meta name=viewport "
      "content=\"width=device-width, initial-scale=1\">\n<title>Network report: rank histograms of " +
      std::to_string(network.stations.size()) + " stations</title>\n<style>" + page_style +
      "</style>\n</head>\n<body>\n" + "<h1>Network report: rank histograms of " +
      std::to_string(network.stations.size()) + " stations</h1>\n";
  settings_section(html, settings, network);
  map_section(html, maps, network, page_dir);
  histogram_section(html, stats, settings);
  shares_section(html, stats, network);
  discoveries_section(html, settings, network);
  station_table(html, settings, network, page_dir);
  failed_section(html, network);
  // The script runs as soon as it is read and looks up the station table and the filter field at
  // once, so it has to follow station_table's output.
  html += std::string("<script>") + page_script + "</script>\n</body>\n</html>\n";

  // Written only once the page is complete: if a section throws, for instance because the pooled
  // map cannot be read, nothing has been written to path yet.
  common::write_whole_file(path, html);
}

}  // namespace sitenet::outputs
