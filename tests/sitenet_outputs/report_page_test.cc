// The report page in headless Chromium: a script added to a copy of the page
// sorts and filters the station table as a user would and writes what it
// finds into the page, which Chromium then dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "tests/grads/grads_session.h"
#include "tests/sitenet_outputs/network_run.h"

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
  EXPECT_EQ(probe_line(dom, "stations"), "12345 23456 ABC 56789 XYZ");
  EXPECT_EQ(probe_line(dom, "failed"), "45678 34567");

  // The p-values at 00 UTC: ascending, then descending, missing ones (ABC's
  // NaN) last both times, and the same values as the rank histogram files.
  const std::vector<double> ascending = numbers_of(probe_line(dom, "ascending"));
  const std::vector<double> descending = numbers_of(probe_line(dom, "descending"));
  ASSERT_EQ(ascending.size(), 5u) << dom;
  ASSERT_EQ(descending.size(), 5u) << dom;
  EXPECT_TRUE(std::isnan(ascending.back()) && std::isnan(descending.back())) << probe_line(dom, "ascending");
  EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end() - 1)) << probe_line(dom, "ascending");
  EXPECT_TRUE(std::is_sorted(descending.begin(), descending.end() - 1, std::greater<>()))
      << probe_line(dom, "descending");
  EXPECT_GT(ascending[3], ascending[0]) << "the test needs p-values that differ";
  std::multiset<double> from_files, from_page(ascending.begin(), ascending.end() - 1);
  for (const sitenet::outputs::station_result& s : shared_network_run().succeeded()) {
    if (s.code == "34567" || s.code == "ABC") continue;
    from_files.insert(read_rank_histogram_lines(read_file(s.dir / "rank_histograms.txt")).at(0).p_value);
  }
  EXPECT_EQ(from_page, from_files);
  // The codes follow their rows.
  const std::vector<std::string> codes = words(probe_line(dom, "codes"));
  ASSERT_EQ(codes.size(), 5u);
  EXPECT_EQ(codes.back(), "ABC");

  EXPECT_EQ(probe_line(dom, "filtered"), "XYZ");
  EXPECT_EQ(probe_line(dom, "images"), "pooled-map=true");
  EXPECT_GT(std::stoi(probe_line(dom, "charts")), 0) << "the histograms have no bars";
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

}  // namespace

}  // namespace tests
