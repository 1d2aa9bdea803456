/*
 * Describes one valid run for each of three programs and judges whether such a run left its
 * outputs complete. Each make function ties a param group to input texts, record templates and
 * output names, and stores the matching check as a function pointer. A test takes a setup from
 * program_setups or setup_of, has lay_out_inputs write its files into a scratch directory, and
 * spoils one piece. The expected line and byte counts follow from the group and the input texts,
 * so a change to the hours, bins or years of a setup has to be carried into its check.
 */
#include "tests/robustness/program_setups.h"

#include <algorithm>
#include <stdexcept>

namespace tests {

namespace {

// Line ends in the text.
std::size_t count_lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// "" when the file exists, ends with a line end and has `lines` lines.
std::string check_lines(const scratch_dir& dir, const std::string& name, std::size_t lines) {
  if (!dir.exists(name)) return name + " is missing";
  const std::string text = dir.read(name);
  // The empty test has to come first, since back() on an empty string is undefined. With the last
  // line end assured, the number of line ends equals the number of lines.
  if (text.empty() || text.back() != '\n') return name + " does not end with a line end";
  if (count_lines(text) != lines) {
    return name + " has " + std::to_string(count_lines(text)) + " lines, not " + std::to_string(lines);
  }
  return "";
}

// The size must match exactly, so a file that is too long is reported just like a truncated one.
std::string check_size(const scratch_dir& dir, const std::string& name, std::size_t bytes) {
  if (!dir.exists(name)) return name + " is missing";
  const std::size_t size = dir.read(name).size();
  if (size != bytes) return name + " holds " + std::to_string(size) + " bytes, not " + std::to_string(bytes);
  return "";
}

// The checks are arguments, so all of them have run before this picks a message; the order in the
// braces only decides which problem is reported.
std::string first_problem(std::initializer_list<std::string> problems) {
  for (const std::string& problem : problems) {
    if (!problem.empty()) return problem;
  }
  return "";
}

// Hours 0, 6, 12, 18 and the pooled line; GrADS blocks of 105 floats.
std::string sitebins_incomplete(const scratch_dir& dir, const program_result& run) {
  // The whole of standard output must equal this line; any other text falls through to the check
  // for silence below.
  if (run.out == " Quantiles missing!?\n") {
    // The documented stop: status 1, its diagnostic, and no output at all.
    if (run.exit_status != 1) return "the quantile stop ended with status " + std::to_string(run.exit_status);
    if (run.err.rfind("sitebins: ", 0) != 0 || run.err.find("no quantiles for month ") == std::string::npos) {
      return "the quantile stop gave no diagnostic: " + run.err;
    }
    if (dir.exists("out.txt") || dir.exists("out.grd")) return "an output was written before the quantile stop";
    return "";
  }
  if (!run.out.empty()) return "unexpected standard output: " + run.out;
  // One header line and five hour lines make 6 lines; five blocks of 105 four-byte floats make
  // 2100 bytes.
  return first_problem({check_lines(dir, "out.txt", 1 + 5), check_size(dir, "out.grd", 5 * 105 * 4)});
}

// Hours 0, 6, 12, 18, 24 and 10 p-value bins; one line per station.
std::string sitepool_incomplete(const scratch_dir& dir, const program_result& run) {
  if (count_lines(run.out) != 2 || run.out.find("Read infile:") == std::string::npos) {
    return "standard output lacks the progress lines: " + run.out;
  }
  const std::string summary = dir.read("summary.txt");
  const std::string prefix = "Number of stations: ";
  if (summary.rfind(prefix, 0) != 0) return "summary.txt does not begin with the number of stations";
  // The count comes from the summary and not from the setup, so the check still holds when a test
  // changes which stations are read. Reading stops at the first character after the digits;
  // without digits std::stoul throws.
  const std::size_t stations = std::stoul(summary.substr(prefix.size()));
  // For five hours the summary needs 2 + 2 + 15 = 19 lines and pool.grd 5 * 110 * 4 = 2200 bytes.
  // With the two stations of the valid input, p.txt has 3 lines.
  return first_problem({check_lines(dir, "summary.txt", 2 + 2 + 3 * 5), check_lines(dir, "q.txt", 1 + 5),
                        check_lines(dir, "p.txt", 1 + stations), check_lines(dir, "freq.txt", 1 + 5),
                        check_size(dir, "pool.grd", 5 * (10 + 100) * 4)});
}

// One year of 365 days and 4 slots; rank histograms of 5 slots.
std::string sitechart_incomplete(const scratch_dir& dir, const program_result& run) {
  if (!run.out.empty()) return "unexpected standard output: " + run.out;
  // The year 2000 is a leap year, yet the sizes count 365 days: ts.txt needs 1 + 1460 = 1461 lines
  // and ts.grd 4 * 365 * 8 * 4 = 46720 bytes.
  return first_problem({check_lines(dir, "c_vrange_commands", 4 + 5), check_lines(dir, "c_time_series_commands", 6),
                        check_lines(dir, "c_coordinates", 2), check_lines(dir, "c_msd_and_p-value_00", 4),
                        check_lines(dir, "c_msd_and_p-value_06", 4), check_lines(dir, "c_msd_and_p-value_12", 4),
                        check_lines(dir, "c_msd_and_p-value_18", 4), check_lines(dir, "c_msd_and_p-value", 4),
                        check_size(dir, "ts.grd", 4 * 365 * (1 + 7) * 4), check_size(dir, "rh.grd", 500 * 4),
                        check_lines(dir, "ts.txt", 1 + 365 * 4), check_lines(dir, "qt.txt", 1 + 365 * 4),
                        check_lines(dir, "rht.txt", 1 + 5)});
}

program_setup make_sitebins() {
  std::string quantiles = "station lon lat month day hour q01 q02 ...\n";
  for (int day = 1; day <= 2; ++day) {
    for (int hour = 0; hour <= 18; hour += 6) {
      quantiles += quantile_record("12345 10.5 50.25", 1, day, hour);
    }
  }
  // The members are filled by position. Key, name, content and template are all strings, so two of
  // them swapped would still compile.
  return {
      "sitebins",
      SITEBINS_PATH,
      with_keys(sitebins_keys(), {{"grads_out", ".true."}, {"l_round_hour", ".true."}}),
      {{"quantile_file", "q.txt", quantiles, "I R R 1 I 0" + repeated(" R", 99)},
       // Values between their quantiles and one record a line: the valid run draws no warning.
       {"infile", "series.txt",
        "2000 1 1 0 0.5\n2000,1,1,0,1.5\n2000 1 2 0    50.5\n2000 1 1 6 10.5\n2000 1 1 12 0.5\n2000 1 1 18 37.5\n"
        "2000 1 2 17 98.5\n",
        "2000 1 I I R", false, true},
       {"msd_bootstrap_file", "boot.txt",
        "4711 7.25 51.5 1 24.0 99.5 49.0 99.0 19.0\n4711 7.25 51.5 2 24.000023 99.000191 50 100 19.312521\n",
        "I R R 1 R R R R R"}},
      {{"outfile", "out.txt"}, {"outfile_grads", "out.grd"}},
      "hour1",
      sitebins_incomplete,
  };
}

// Gives 7 leading fields and 100 equal values, the same 107 fields as the record template of the
// sitepool input.
std::string rank_histogram_line(int station, const std::string& lon, int hour, const std::string& p_value) {
  return " " + std::to_string(station) + " " + lon + " 51.5 " + std::to_string(hour) + " 24 1.5 " + p_value +
         repeated(" 0.01", 100) + "\n";
}

program_setup make_sitepool() {
  const std::string header =
      " station@hdr:integer longitude@hdr:real latitude@hdr:real hour@hdr:integer total_number@body:real"
      " msd@body:real p_value@body:real\n";
  // Two stations with five hours each, the header standing again before the second, as if two
  // files had been joined end to end.
  std::string joined = header;
  for (int hour = 0; hour <= 24; hour += 6) joined += rank_histogram_line(4711, "7.25", hour, "0.0005");
  joined += header;
  for (int hour = 0; hour <= 24; hour += 6) joined += rank_histogram_line(4712, "8.25", hour, "0.25");
  return {
      "sitepool",
      SITEPOOL_PATH,
      {{"infile", "'joined.txt'"}, {"text_output", "'summary.txt'"}, {"outfile_q", "'q.txt'"},
       {"outfile_p_values", "'p.txt'"}, {"outfile_p_freq", "'freq.txt'"}, {"outfile_grads", "'pool.grd'"},
       {"grads_out", ".true."}, {"nbins_p", "10"}, {"hour1", "0"}, {"hour2", "24"}, {"hour_step", "6"},
       {"l_code_in_char", ".false."}},
      {{"infile", "joined.txt", joined, "I R R 0 R R R" + repeated(" R", 100), true}},
      {{"text_output", "summary.txt"}, {"outfile_q", "q.txt"}, {"outfile_p_values", "p.txt"},
       {"outfile_p_freq", "freq.txt"}, {"outfile_grads", "pool.grd"}},
      "hour1",
      sitepool_incomplete,
  };
}

program_setup make_sitechart() {
  std::string quantiles;
  for (int day = 1; day <= 2; ++day) {
    // Hour 3 comes last, out of order and off the six-hour step, so each day has five records and
    // the file ten.
    for (int hour : {0, 6, 12, 18, 3}) {
      quantiles += quantile_record("4711 10.5 50.25", 1, day, hour);
    }
  }
  std::string histograms = " station@hdr:integer longitude@hdr:real latitude@hdr:real hour@hdr:integer\n";
  for (int hour = 0; hour <= 24; hour += 6) {
    histograms += " 4711 10.5 50.25 " + std::to_string(hour) + " 10 0.5 0.25" + repeated(" 0.01", 100) + "\n";
  }
  // The names listed under out_dir must begin with the prefix c_ set in the group, because the
  // program builds them from it. OutputFailures treats that key as a prefix and expects
  // c_vrange_commands to be the first file to fail when the directory is missing.
  return {
      "sitechart",
      SITECHART_PATH,
      {{"sim_file", "'series.txt'"}, {"quantile_file", "'q.txt'"}, {"rank_histogram_file", "'rh.txt'"},
       {"grads_data_time_series", "'ts.grd'"}, {"grads_data_rank_histogram", "'rh.grd'"}, {"year1", "2000"},
       {"month1", "1"}, {"year2", "2000"}, {"month2", "12"}, {"txt_data_time_series", "'ts.txt'"},
       {"txt_data_rank_histogram", "'rht.txt'"}, {"txt_data_quantiles", "'qt.txt'"}, {"l_code_in_char", ".false."},
       {"l_round_6h", ".true."}, {"out_dir", "'c_'"}},
      {{"sim_file", "series.txt",
        "2000 1 1 0 1.5\n2000 1 1 5 2.5\n2000 1 1 22 3.5\n2000 2 28 21 4.0\n2000 12 31 23 7.0\n2000 1 2 6 -9990000.0\n",
        "2000 1 I I R"},
       // March: a day at the top of the integer range would take its day of the year past it.
       {"quantile_file", "q.txt", quantiles, "I R R 3 I 0" + repeated(" R", 99)},
       {"rank_histogram_file", "rh.txt", histograms, "I R R 0 R R R" + repeated(" R", 100)}},
      {{"out_dir", "c_vrange_commands"}, {"out_dir", "c_time_series_commands"}, {"out_dir", "c_coordinates"},
       {"out_dir", "c_msd_and_p-value_00"}, {"out_dir", "c_msd_and_p-value_06"}, {"out_dir", "c_msd_and_p-value_12"},
       {"out_dir", "c_msd_and_p-value_18"}, {"out_dir", "c_msd_and_p-value"},
       {"grads_data_time_series", "ts.grd"}, {"grads_data_rank_histogram", "rh.grd"},
       {"txt_data_time_series", "ts.txt"}, {"txt_data_quantiles", "qt.txt"}, {"txt_data_rank_histogram", "rht.txt"}},
      "year1",
      sitechart_incomplete,
  };
}

}  // namespace

const std::vector<program_setup>& program_setups() {
  // Built once, on the first call, and never changed afterwards, so references to a setup stay
  // valid across later calls.
  static const std::vector<program_setup> setups{make_sitebins(), make_sitepool(), make_sitechart()};
  return setups;
}

// An unknown name throws, so a misspelt program cannot pass for an empty setup.
const program_setup& setup_of(const std::string& program) {
  for (const program_setup& setup : program_setups()) {
    if (setup.program == program) return setup;
  }
  throw std::logic_error("no setup for " + program);
}

// The files go under the names the group gives, which are relative; the program therefore has to
// run with this directory as its working directory.
void lay_out_inputs(const program_setup& setup, const scratch_dir& dir) {
  for (const input_slot& slot : setup.inputs) dir.write(slot.name, slot.content);
}

std::string fill_record(const std::string& record_template, const std::string& integer, const std::string& real) {
  std::string line;
  for (const char c : record_template) {
    if (c == 'I') {
      line += integer;
    } else if (c == 'R') {
      line += real;
    } else {
      line += c;
    }
  }
  return line + "\n";
}

}  // namespace tests
