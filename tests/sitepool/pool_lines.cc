/*
 * Builds the text that sitepool tests feed to the program: rank histogram lines for its infile and
 * a param group for its standard input. A test fills 100 values with frequencies, passes them to
 * data_line and puts a header_line before the data lines. The functions share no state, and the
 * caller joins their results in file order.
 */
#include "tests/sitepool/pool_lines.h"

#include <cstdio>

namespace tests {

// Bins count from 1, so {50, 0.02f} sets freq[49]. A bin must lie in 1 to 100, as the index is not
// checked; for a bin listed twice the last value stands.
std::array<float, 100> frequencies(float rest, std::initializer_list<std::pair<int, float>> bins) {
  std::array<float, 100> freq;
  freq.fill(rest);
  for (const auto& [bin, value] : bins) freq[static_cast<std::size_t>(bin - 1)] = value;
  return freq;
}

std::string data_line(std::string_view station, float lon, float lat, int hour, int total_number, float p_value,
                      const std::array<float, 100>& freq) {
  std::string line = " ";
  char field[400];  // room for any float in %f
  // The format must match the type of the value: double for %f, int for %d. Widths are minimums,
  // so a wider value is not cut but shifts the fields after it.
  const auto append = [&](const char* format, auto value) {
    std::snprintf(field, sizeof field, format, value);
    line += field;
  };
  line += station;
  append("%16.6f", static_cast<double>(lon));
  append("%16.6f", static_cast<double>(lat));
  append(" %2d", hour);
  append("%7d", total_number);
  append("%16.6f", 0.5);  // MSD, not read by sitepool
  append("%16.6f", static_cast<double>(p_value));
  for (const float f : freq) append("%16.6f", static_cast<double>(f));
  return line + "\n";
}

std::string header_line(bool l_code_in_char) {
  std::string line = l_code_in_char ? " station@hdr:string" : " station@hdr:integer";
  line += " longitude@hdr:real latitude@hdr:real hour@hdr:integer total_number@body:real msd@body:real "
          "p_value@body:real";
  return line + bin_columns() + "\n";
}

std::string sitepool_group(const param_keys& changes) {
  // Text values carry their single quotes inside the string, so a change to one must bring its
  // own, as in "'empty.txt'".
  const param_keys keys = {{"infile", "'joined.txt'"},        {"outfile_p_values", "'p_values.txt'"},
          {"outfile_p_freq", "'p_freq.txt'"}, {"outfile_q", "'q.txt'"},
          {"outfile_grads", "'pool.grads'"},  {"text_output", "'summary.txt'"},
          {"nbins_p", "4"},                   {"grads_out", "T"},
          {"hour1", "0"},                     {"hour2", "24"},
          {"hour_step", "12"},                {"l_code_in_char", "F"}};
  return param_group(with_keys(keys, changes));
}

}  // namespace tests
