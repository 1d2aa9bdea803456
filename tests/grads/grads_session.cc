/*
 * Drives GrADS for the tests and turns its output back into numbers. A list of reads becomes a
 * script in which a marker line precedes every printed grid; the script runs in the test's folder,
 * and the marker then leads to the values of one read. These are compared with numbers that the
 * small text helpers take from a program's output. Labels must match between writing the script
 * and looking up the values.
 */
#include "tests/grads/grads_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tests {

bool grads_installed() { return std::system("command -v grads >/dev/null 2>&1") == 0; }

// Running inside the folder lets scripts use relative paths. Input from /dev/null keeps GrADS from
// waiting at a prompt. A bad exit status is recorded without stopping, so the caller still gets
// the output to check.
std::string run_grads(const scratch_dir& dir, std::string_view script) {
  dir.write("script.gs", script);
  const std::string command =
      "cd '" + dir.path().string() + "' && grads -blc 'run script.gs' </dev/null >grads.out 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << "grads failed: " << dir.read("grads.out");
  return dir.read("grads.out");
}

std::string read_script(std::string_view descriptor, const std::vector<grads_read>& reads) {
  // The script goes on after a failed open; the message then shows up in the output that
  // printed_values reports.
  std::string script = "'open " + std::string(descriptor) + "'\nif (rc != 0)\n  say '@@cannot open'\nendif\n";
  script += "'set gxout print'\n'set prnopts %.9g 10 1'\n'set x 1'\n'set y 1'\n";
  for (const grads_read& read : reads) {
    std::string_view setup = read.setup;
    // Turns "set ens 06;set z 1" into two quoted commands. The last part has no semicolon, so the
    // rest is taken and the loop ends. An empty setup adds nothing and keeps the dimensions of the
    // read before.
    while (!setup.empty()) {
      const std::size_t end = setup.find(';');
      script += "'" + std::string(setup.substr(0, end)) + "'\n";
      setup.remove_prefix(end == std::string_view::npos ? setup.size() : end + 1);
    }
    script += "say '@@" + read.label + "'\n'd " + read.expression + "'\nsay result\n";
  }
  return script + "'quit'\n";
}

std::vector<double> printed_values(std::string_view output, std::string_view label) {
  // The line end belongs to the marker, so a label that is only the start of another one does not
  // match it.
  const std::string marker = "@@" + std::string(label) + "\n";
  const std::size_t at = output.find(marker);
  if (at == std::string_view::npos) {
    ADD_FAILURE() << "GrADS printed nothing for " << label << ":\n" << output;
    return {};
  }
  std::istringstream in{std::string(output.substr(at + marker.size()))};
  std::string head;
  std::getline(in, head);
  std::size_t count = 0;
  if (std::sscanf(head.c_str(), "Printing Grid -- %zu Values", &count) != 1) {
    ADD_FAILURE() << "GrADS did not print the values of " << label << ": " << head;
    return {};
  }
  std::vector<double> values(count);
  for (double& v : values) in >> v;
  if (!in) ADD_FAILURE() << "GrADS printed fewer than " << count << " values for " << label;
  return values;
}

void expect_same_values(std::string_view label, const std::vector<double>& grads, const std::vector<double>& text,
                        double miss) {
  ASSERT_EQ(grads.size(), text.size()) << label;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // NaN equals nothing, itself included, hence the separate test.
    if (text[i] == miss || std::isnan(text[i])) {
      EXPECT_EQ(grads[i], grads_undefined) << label << ", value " << i + 1 << " should be undefined";
    } else {
      // The text holds 6 decimals; GrADS prints 9 significant digits.
      EXPECT_NEAR(grads[i], text[i], 1e-6 * std::max(1.0, std::fabs(text[i]))) << label << ", value " << i + 1;
    }
  }
}

std::vector<std::string> words(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> result;
  for (std::string w; in >> w;) result.push_back(w);
  return result;
}

double number(const std::string& word) { return word == "NaN" ? std::nan("") : std::stod(word); }

// A final line end adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> result;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

}  // namespace tests
