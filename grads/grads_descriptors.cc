/*
 * Turns a run's param group into the text of its GrADS descriptors and writes them out. The
 * program name picks a builder, which reads the group with that program's reader, refuses runs
 * that would leave no data file, and derives the values for its template. A shared helper adds
 * what every descriptor needs, the data file's name and the byte order, and fills the template.
 * Building and writing are separate steps, so an error while building leaves no descriptor
 * written.
 */
#include "grads/grads_descriptors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <filesystem>

#include "common/fields.h"
#include "common/hour_set.h"
#include "common/run_error.h"
#include "common/text_sink.h"
#include "grads/descriptor_template.h"
#include "grads/descriptor_templates.h"
#include "sitebins/parameters.h"
#include "sitechart/parameters.h"
#include "sitepool/parameters.h"

namespace grads {

namespace {

// The shortest text that GrADS reads back as the same 32-bit float, so that
// UNDEF matches the missing values in the file exactly.
std::string exact_text(float value) {
  // to_chars writes no terminating null, so the text is cut at the end pointer it returns.
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

// The order is that of the machine running this code, so the descriptor fits data files written in
// native order on the same kind of machine.
std::string byte_order() { return std::endian::native == std::endian::little ? "little_endian" : "big_endian"; }

std::string two_digits(std::int32_t hour) {
  std::string text;
  common::append_two_digits(text, hour);
  return text;
}

// "00 06 12 18": the hours as ensemble member names.
std::string hour_names(const common::hour_set& hours) {
  std::string names;
  for (const std::int32_t h : hours) names += (names.empty() ? "" : " ") + two_digits(h);
  return names;
}

// The descriptor lies beside its data file and names it without its folder: "out/a.gra" gives the
// path "out/a.gra.ctl" and DATA_FILE "a.gra". The values are taken by copy because the two shared
// ones are appended here.
grads_descriptor describe(std::string_view data_file, std::string_view template_text,
                          std::vector<template_value> values) {
  const std::filesystem::path data(data_file);
  values.push_back({"DATA_FILE", data.filename().string()});
  values.push_back({"BYTE_ORDER", byte_order()});
  return {std::string(data_file) + ".ctl", fill_template(template_text, values)};
}

void require_grads_out(bool grads_out, std::string_view program) {
  if (!grads_out) {
    throw common::run_error("grads_out is false: the " + std::string(program) + " run writes no GrADS data file");
  }
}

std::vector<grads_descriptor> sitebins_descriptors(std::istream& input) {
  const sitebins::parameters p = sitebins::read_parameters(input);
  require_grads_out(p.grads_out, "sitebins");
  const common::hour_set hours = common::build_hour_set(p.hour1, p.hour2, p.hour_step, 23);
  const std::string names = hour_names(hours);
  // One block per hour of the set, then one more named 24: the hours 0, 6, 12 and 18 give BLOCKS 5
  // and the names "00 06 12 18 24". An empty set still leaves that last block, so it is no error
  // here, and HOURS reads "none".
  return {describe(p.outfile_grads.trimmed(), sitebins_template,
                   {{"HOURS", names.empty() ? "none" : names},
                    {"MISS", exact_text(p.miss)},
                    {"BLOCKS", std::to_string(hours.count + 1)},
                    {"BLOCK_NAMES", names.empty() ? "24" : names + " 24"}})};
}

std::vector<grads_descriptor> sitepool_descriptors(std::istream& input) {
  const sitepool::parameters p = sitepool::read_parameters(input);
  require_grads_out(p.grads_out, "sitepool");
  const common::hour_set hours = common::build_hour_set(p.hour1, p.hour2, p.hour_step, 24);
  // There is no extra block as in sitebins, so an empty set would give a descriptor with BLOCKS 0.
  if (hours.count == 0)
    throw common::run_error("the hour set of the sitepool run is empty: its GrADS data file holds no value");
  const std::string names = hour_names(hours);
  return {describe(p.outfile_grads.trimmed(), sitepool_template,
                   {{"HOURS", names},
                    {"NBINS_P", std::to_string(p.nbins_p)},
                    {"MISS", exact_text(p.miss)},
                    {"BLOCKS", std::to_string(hours.count)},
                    {"BLOCK_NAMES", names}})};
}

std::vector<grads_descriptor> sitechart_descriptors(std::istream& input) {
  const sitechart::parameters p = sitechart::read_parameters(input);
  // Only a negative count stops here; a count of 0 goes on and gives a descriptor without the
  // series variable.
  if (p.nyears < 0) {
    throw common::run_error("year2 = " + std::to_string(p.year2) +
                    " lies before year1 - 1 = " + std::to_string(std::int64_t{p.year1} - 1) +
                    ": the sitechart run stops before its GrADS data files");
  }
  const std::string nyears = std::to_string(p.nyears);
  // Without a year in the window the file holds the quantiles alone.
  const std::string series_variable =
      p.nyears > 0 ? "ts " + nyears + " 99 values, level z = year - " + std::to_string(std::int64_t{p.year1} - 1) : "";
  // With year1 1991 and 30 years the series line ends in "year - 1990", so 1991 is level 1. LEVELS
  // is the year count but at least 7: 3 years give 7, 30 give 30. VARIABLES must agree with the
  // series line, which is empty when there are no years.
  std::vector<grads_descriptor> descriptors{describe(p.grads_data_time_series.trimmed(), sitechart_series_template,
                                                     {{"YEAR1", std::to_string(p.year1)},
                                                      {"YEAR2", std::to_string(p.year2)},
                                                      {"NYEARS", nyears},
                                                      {"MISS", exact_text(p.miss)},
                                                      {"LEVELS", std::to_string(std::max<std::int64_t>(p.nyears, 7))},
                                                      {"VARIABLES", p.nyears > 0 ? "2" : "1"},
                                                      {"SERIES_VARIABLE", series_variable}})};
  if (p.include_rank_histograms) {
    descriptors.push_back(
        describe(p.grads_data_rank_histogram.trimmed(), sitechart_histograms_template, {{"MISS", exact_text(p.miss)}}));
  }
  return descriptors;
}

}  // namespace

// The builder reads the stream itself, so pass it unread; a second call needs a fresh stream.
std::vector<grads_descriptor> make_descriptors(std::string_view program, std::istream& parameters) {
  if (program == "sitebins") return sitebins_descriptors(parameters);
  if (program == "sitepool") return sitepool_descriptors(parameters);
  if (program == "sitechart") return sitechart_descriptors(parameters);
  throw common::run_error("no program named '" + std::string(program) + "'; sitectl knows sitebins, sitepool and sitechart");
}

// Files are written in order and each is closed before the next is opened, so an error partway
// leaves the earlier ones in place.
void write_descriptors(const std::vector<grads_descriptor>& descriptors) {
  for (const grads_descriptor& d : descriptors) {
    common::text_sink out(d.path);
    out.write_text(d.text);
    out.close();
  }
}

}  // namespace grads
