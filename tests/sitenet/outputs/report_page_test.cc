// The report page in headless Chromium: a script added to a copy of the page
// sorts and filters the station table as a user would and writes what it
// finds into the page, which Chromium then dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "tests/grads/grads_session.h"
#include "tests/sitenet/outputs/network_run.h"

namespace tests {

namespace {

bool chromium_installed() { return std::system("command -v chromium >/dev/null 2>&1") == 0; }

constexpr const char* chromium_missing =
    "Chromium is not installed (Debian package chromium; ./run-tests installs it when run as root)";

// Chromium without a sandbox (tests may run as root), a profile of its own,
// and nothing that reaches the network.
program_result run_chromium(const scratch_dir& dir, std::vector<std::string> arguments) {
  std::vector<std::string> all{"--headless",
                               "--no-sandbox",
                               "--disable-gpu",
                               "--disable-quic",
                               "--no-first-run",
                               "--disable-background-networking",
                               "--disable-component-update",
                               "--disable-sync",
                               "--user-data-dir=" + dir.file("chromium-profile")};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return run_program("chromium", "", dir.path(), {.arguments = all});
}

// Reports, one fact per line: the stations in table order, the pooled
// p-values after one and two clicks on their column, the rows left by a
// filter, and whether every image loaded.
constexpr const char* probe_script = R"js(<script>
window.addEventListener('load', () => {
  const out = [];
  const rows = () => Array.from(document.querySelectorAll('#stations tbody tr'));
  const column = name => Array.from(document.querySelectorAll('#stations thead th'))
                               .findIndex(th => th.dataset.column === name);
  const values = name => rows().map(r => r.cells[column(name)].dataset.value || 'missing').join(' ');
  out.push('stations ' + rows().map(r => r.dataset.code).join(' '));
  const p = document.querySelector('#stations th[data-column="p-00"]');
  p.click();
  out.push('ascending ' + values('p-00'));
  out.push('codes ' + rows().map(r => r.dataset.code).join(' '));
  p.click();
  out.push('descending ' + values('p-00'));
  const filter = document.getElementById('filter');
  filter.value = 'xyz';
  filter.dispatchEvent(new Event('input'));
  out.push('filtered ' + rows().filter(r => !r.hidden).map(r => r.dataset.code).join(' '));
  out.push('images ' + Array.from(document.images).map(i => i.id + '=' + (i.complete && i.naturalWidth > 0)).join(' '));
  out.push('charts ' + document.querySelectorAll('figure svg rect').length);
  out.push('failed ' + Array.from(document.querySelectorAll('#failed tbody tr')).map(r => r.cells[0].textContent).join(' '));
  const pre = document.createElement('pre');
  pre.id = 'probe';
  pre.textContent = out.join('\n');
  document.body.appendChild(pre);
});
</script>
)js";

std::string probe_line(const std::string& dom, const std::string& key) {
  const std::size_t at = dom.find("<pre id=\"probe\">");
  if (at == std::string::npos) return "";
  const std::size_t line = dom.find(key + " ", at);
  if (line == std::string::npos) return "";
  const std::size_t end = dom.find_first_of("\n<", line);
  return dom.substr(line + key.size() + 1, end - line - key.size() - 1);
}

std::vector<double> numbers_of(const std::string& text) {
  std::vector<double> result;
  for (const std::string& w : words(text)) result.push_back(w == "missing" ? std::nan("") : std::stod(w));
  return result;
}

class ReportPage : public ::testing::Test {
 protected:
  void SetUp() override {
    const network_run& run = shared_network_run();
    sitenet::outputs::write_network_outputs(out.path(), run.settings(), run.succeeded(), run.failed());
  }
  void TearDown() override { keep_for_inspection(out); }
  scratch_dir out;
};

TEST_F(ReportPage, ChromiumShowsEveryStationSortsByPValueAndLoadsTheImages) {
  SKIP_WITHOUT_CLIENT(chromium_installed(), chromium_missing);
  std::string page = out.read("report.html");
  const std::size_t end = page.rfind("</body>");
  ASSERT_NE(end, std::string::npos);
  page.insert(end, probe_script);
  out.write("probe.html", page);
  const program_result r =
      run_chromium(out, {"--virtual-time-budget=10000", "--dump-dom", "file://" + out.file("probe.html")});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::string& dom = r.out;
  ASSERT_NE(dom.find("<pre id=\"probe\">"), std::string::npos) << "the probe did not run:\n" << r.err;

  // Every station with results, in the order of the run; the failed ones apart.
  EXPECT_EQ(probe_line(dom, "stations"), "12345 23456 ABC 56789 XYZ 67890");
  EXPECT_EQ(probe_line(dom, "failed"), "45678 34567");

  // The p-values at 00 UTC: ascending, then descending, missing ones (ABC's
  // NaN, 67890 without values) last both times, and the same values as the
  // rank histogram files.
  const std::vector<double> ascending = numbers_of(probe_line(dom, "ascending"));
  const std::vector<double> descending = numbers_of(probe_line(dom, "descending"));
  ASSERT_EQ(ascending.size(), 6u) << dom;
  ASSERT_EQ(descending.size(), 6u) << dom;
  for (const std::vector<double>* sorted : {&ascending, &descending}) {
    EXPECT_TRUE(std::isnan(sorted->at(4)) && std::isnan(sorted->at(5))) << probe_line(dom, "ascending");
  }
  EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end() - 2)) << probe_line(dom, "ascending");
  EXPECT_TRUE(std::is_sorted(descending.begin(), descending.end() - 2, std::greater<>()))
      << probe_line(dom, "descending");
  EXPECT_GT(ascending[3], ascending[0]) << "the test needs p-values that differ";
  std::multiset<double> from_files, from_page(ascending.begin(), ascending.end() - 2);
  for (const sitenet::outputs::station_result& s : shared_network_run().succeeded()) {
    if (s.code == "34567" || s.code == "ABC" || s.code == "67890") continue;
    from_files.insert(read_rank_histogram_lines(read_file(s.dir / "rank_histograms.txt")).at(0).p_value);
  }
  EXPECT_EQ(from_page, from_files);
  // The codes follow their rows.
  const std::vector<std::string> codes = words(probe_line(dom, "codes"));
  ASSERT_EQ(codes.size(), 6u);
  EXPECT_EQ(std::set<std::string>(codes.end() - 2, codes.end()), (std::set<std::string>{"ABC", "67890"}));

  EXPECT_EQ(probe_line(dom, "filtered"), "XYZ");
  EXPECT_EQ(probe_line(dom, "images"), "pooled-map=true");
  EXPECT_GT(std::stoi(probe_line(dom, "charts")), 0) << "the histograms have no bars";
}

TEST_F(ReportPage, CountsStationsWithoutValuesApartAndShowsNamesAndTheNullUsed) {
  const std::string page = out.read("report.html");
  EXPECT_NE(page.find("<tr><th>Stations</th><td>5 with results, 1 without values, 2 failed</td></tr>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><th>Null model</th><td>ar1-year (1 station fell back to another null: see the column "
                      "Null)</td></tr>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr data-code=\"12345\"><td>12345</td><td>Kahler Asten</td>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th>Ties</th><td>1 station has more than 1 % of their values equal to a quantile"),
            std::string::npos);
  const auto row_of = [&](const std::string& code) {
    const std::size_t at = page.find("<tr data-code=\"" + code + "\">");
    return at == std::string::npos ? std::string() : page.substr(at, page.find("</tr>", at) - at);
  };
  EXPECT_NE(row_of("12345").find("<td>ar1-year</td>"), std::string::npos) << row_of("12345");
  // Why it fell back, as siteboot's facts say: in the text and as the title.
  EXPECT_NE(row_of("XYZ").find("<td class=fallback title=\"ar1-year fell back: 2 years: too few for yearly offsets, "
                               "ar1-year needs at least 3\">ar1 (fallback: 2 years: too few for yearly offsets, "
                               "ar1-year needs at least 3)</td>"),
            std::string::npos)
      << row_of("XYZ");
  // The rho of the station's yearly offsets and where it came from.
  EXPECT_NE(row_of("12345").find("<td class=num data-value=\"0.625\">0.625 (shrunk, weight 0.50)</td>"),
            std::string::npos)
      << row_of("12345");
  EXPECT_NE(row_of("XYZ").find("<td class=num data-value=\"\">–</td>"), std::string::npos) << row_of("XYZ");
  EXPECT_NE(row_of("XYZ").find("<td class=\"num fallback\" data-value=\"0.25\">25.0 %</td>"), std::string::npos)
      << row_of("XYZ");
  EXPECT_NE(row_of("ABC").find("<td>–</td>"), std::string::npos) << row_of("ABC");
  // Quantiles on the grid of rounded values that stay put: marked, and counted.
  EXPECT_NE(row_of("56789").find("<td class=fallback>ar1-year; quantiles on the data&#39;s grid: not calibrated</td>"),
            std::string::npos)
      << row_of("56789");
  EXPECT_NE(page.find("<tr><th>Calibration</th><td>1 station: quantiles on the data&#39;s grid: not calibrated ("),
            std::string::npos);
  // Per hour: 3 stations tested at 12 UTC (23456 has no values there, 67890
  // none at all, ABC no samples), none small, 0.15 by chance at 5 %, none left.
  EXPECT_NE(page.find("<tr><td>12 UTC</td><td class=num>3</td><td class=num>0</td><td class=num>0.2</td>"
                      "<td class=num>0</td><td class=num>0</td><td class=num>–</td></tr>"),
            std::string::npos);
  // 67890 counted nothing: no MSD and no p-value to show at any hour.
  const std::string empty = row_of("67890");
  ASSERT_FALSE(empty.empty());
  EXPECT_EQ(empty.find("data-value=\"0.") , std::string::npos) << empty;
  std::size_t dashes = 0;
  const std::string missing_number = "<td class=\"num\" data-value=\"\">–</td>";
  for (std::size_t at = 0; (at = empty.find(missing_number, at)) != std::string::npos; ++at) ++dashes;
  EXPECT_EQ(dashes, 10u) << empty;  // MSD and p of the 4 hours and the pooled line
}

TEST_F(ReportPage, ChromiumTakesAScreenshot) {
  SKIP_WITHOUT_CLIENT(chromium_installed(), chromium_missing);
  const program_result r = run_chromium(
      out, {"--window-size=1300,2400", "--screenshot=" + out.file("report.png"), "file://" + out.file("report.html")});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::string png = out.read("report.png");
  ASSERT_GT(png.size(), 10000u) << r.err;
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(ReportPage, HoldsNoOutsideReference) {
  const std::string page = out.read("report.html");
  for (const char* outside : {"http://", "https://", "<link", "src=\"http", "@import", "url("}) {
    // The SVG namespace is a name, not a fetch.
    std::string rest = page;
    for (std::size_t at; (at = rest.find("xmlns=\"http://www.w3.org/2000/svg\"")) != std::string::npos;)
      rest.erase(at, 34);
    EXPECT_EQ(rest.find(outside), std::string::npos) << outside;
  }
}

// Where no sample reached a station's MSD its counted p-value is 0, which the
// table shows as below one in the samples of the station's own bootstrap
// file (8 here), sorting as 0.
TEST(ReportPageCells, APValueOfZeroReadsBelowOneInTheStationsSamples) {
  const network_run& run = shared_network_run();
  scratch_dir dir;
  const std::filesystem::path station = dir.path() / "stations" / "12345";
  std::filesystem::create_directories(station);
  std::filesystem::copy(run.succeeded().front().dir, station, std::filesystem::copy_options::recursive);
  // Every line's p-value (the seventh field) set to 0, in its own width.
  std::string zeroed;
  for (const std::string& line : lines(read_file(station / "rank_histograms.txt"))) {
    std::string edited = line;
    if (words(line).size() == 107 && line.find('@') == std::string::npos) {
      std::size_t at = 0;
      for (int field = 0; field < 6; ++field) {
        at = edited.find_first_not_of(' ', at);
        at = edited.find(' ', at);
      }
      at = edited.find_first_not_of(' ', at);
      const std::size_t end = edited.find(' ', at);
      edited.replace(at, end - at, "0.000000");
    }
    zeroed += edited + "\n";
  }
  write_file(station / "rank_histograms.txt", zeroed);
  std::filesystem::create_directories(dir.path() / "out");
  sitenet::outputs::write_network_outputs(dir.path() / "out", run.settings(), {{"12345", false, station, ""}}, {});
  const std::string page = read_file(dir.path() / "out" / "report.html");
  const std::size_t row = page.find("<tr data-code=\"12345\">");
  ASSERT_NE(row, std::string::npos);
  const std::string cells = page.substr(row, page.find("</tr>", row) - row);
  const std::string below_one = "data-value=\"0\">&lt; 1/8</td>";
  std::size_t found = 0;
  for (std::size_t at = 0; (at = cells.find(below_one, at)) != std::string::npos; ++at) ++found;
  EXPECT_EQ(found, 5u) << cells;  // the four hours and the pooled line
}

}  // namespace

}  // namespace tests
