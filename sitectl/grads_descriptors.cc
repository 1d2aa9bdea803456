/*
 * Turns the param group of a run into the text of its GrADS descriptors. make_descriptors picks
 * the reader and the descriptor function of the named program; that function takes the layout from
 * the program's own layout function, adds titles and descriptions, and describe renders both as
 * descriptor lines. No descriptor file is opened before write_descriptors, so a group that is
 * refused leaves none behind. The explanatory comment lines are fixed text in part and do not
 * follow a change of layout.
 */
#include "sitectl/grads_descriptors.h"

#include <bit>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>

#include "common/domain.h"
#include "common/grads_layout.h"
#include "common/hour_set.h"
#include "common/joined.h"
#include "common/number_text.h"
#include "common/run_error.h"
#include "common/text_sink.h"
#include "sitebins/parameters.h"
#include "sitebins/rank_histogram_file.h"
#include "sitechart/grads_outputs.h"
#include "sitechart/parameters.h"
#include "sitepool/grads_output.h"
#include "sitepool/parameters.h"

namespace grads {

namespace {

// This is the byte order of the machine that runs sitectl; it is not read from the data file.
std::string byte_order() { return std::endian::native == std::endian::little ? "little_endian" : "big_endian"; }

// The name must equal the layout's variable name exactly, since description_of looks it up by
// that. It is only a view, so the text behind it has to outlive this object.
struct variable_text {
  std::string_view name;
  std::string description;
};

// What a descriptor tells its reader beyond the layout: comment lines about
// the file, its title, the missing-value code and what each variable holds.
struct descriptor_text {
  std::string about;  // whole comment lines
  std::string title;
  float miss;
  std::vector<variable_text> variables;
};

// The returned reference points into `text` and is valid only as long as that is. A name not found
// means that a layout function and its descriptor function disagree, which is an error in the
// program and not in the param group, hence logic_error. A description without a variable does no
// harm: ts keeps its entry even when a window of no years leaves it out of the layout.
const std::string& description_of(const descriptor_text& text, const std::string& variable) {
  for (const variable_text& v : text.variables) {
    if (v.name == variable) return v.description;
  }
  throw std::logic_error("the GrADS variable '" + variable + "' has no description");
}

// Every block is an ensemble member, every variable has its levels on the z
// axis; units 99 reads each level as one 32-bit float. x, y and the dates of
// the time axis mean nothing here.
grads_descriptor describe(std::string_view data_file, const common::grads_layout& layout,
                          const descriptor_text& text) {
  // Copied as it stands, so every line of it must begin with an asterisk and end with a line feed,
  // or GrADS would take it for a descriptor entry.
  std::string ctl = text.about;
  // GrADS reads ^ as the directory of the descriptor, so the directory is dropped here:
  // out/series.grd gives ^series.grd. This holds because the descriptor is placed beside the data
  // file.
  ctl += "DSET ^" + std::filesystem::path(data_file).filename().string() + "\n";
  ctl += "TITLE " + text.title + "\n";
  // The shortest text that GrADS reads back as the same 32-bit float, so that
  // UNDEF matches the missing values in the file exactly.
  ctl += "UNDEF " + common::shortest_text(text.miss) + "\n";
  ctl += "OPTIONS " + byte_order() + "\n";
  ctl += "XDEF 1 LINEAR 0 1\n";
  ctl += "YDEF 1 LINEAR 0 1\n";
  // All variables share this axis, but each states its own number of levels below: over ten years,
  // ts has 10 and quant has 7.
  ctl += "ZDEF " + std::to_string(layout.levels()) + " LINEAR 1 1\n";
  // 2001 is no leap year, so the 365 daily steps of the time series end on 31 December and step 60
  // is 1 March, as in the tables without 29 February.
  ctl += "TDEF " + std::to_string(layout.times) + " LINEAR 00Z01JAN2001 1dy\n";
  ctl += "EDEF " + std::to_string(layout.blocks.size()) + " NAMES " + common::joined(layout.blocks, " ") + "\n";
  ctl += "VARS " + std::to_string(layout.variables.size()) + "\n";
  // GrADS finds the records by the order of these lines, so they must keep the order of the
  // layout.
  for (const common::grads_variable& v : layout.variables) {
    ctl += v.name + " " + std::to_string(v.levels) + " 99 " + description_of(text, v.name) + "\n";
  }
  ctl += "ENDVARS\n";
  return {std::string(data_file) + ".ctl", ctl};
}

// Called before the layout is built, so a run without GrADS output is refused for that reason and
// not for a later one. sitechart has no such switch and does not come here.
void require_grads_out(bool grads_out, std::string_view program) {
  if (!grads_out) {
    throw common::run_error("grads_out is false: the " + std::string(program) + " run writes no GrADS data file");
  }
}

}  // namespace

grads_descriptor sitebins_descriptor(const sitebins::parameters& p) {
  require_grads_out(p.grads_out, "sitebins");
  // The limit is 23 here but 24 for sitepool: sitebins has its pooled block added after the hour
  // set, while in sitepool hour 24 is a member of the set.
  const common::grads_layout layout =
      sitebins::grads_file_layout(common::build_hour_set(p.hour1, p.hour2, p.hour_step, 23));
  // The last block is the pooled one.
  const std::string hours = common::joined(std::span(layout.blocks).first(layout.blocks.size() - 1), " ");
  const descriptor_text text{
      "* GrADS descriptor of the GrADS data file of a sitebins run (key outfile_grads).\n"
      "* The file holds one block of " + std::to_string(layout.records_per_block()) +
          " 32-bit floats per hour of the hour set, in\n"
          "* the order of the set, and the block of the pooled histogram (hour 24) last.\n"
          "* Each block is one ensemble member, named by its hour: \"set ens 24\" picks the\n"
          "* pooled histogram. Rank bin j (1 to 100) is level z = j of freq.\n",
      "sitebins rank histograms, hours " + (hours.empty() ? "none" : hours) + " and pooled (24)",
      p.miss,
      {{"longitude", "station longitude"},
       {"latitude", "station latitude"},
       {"count", "number of values counted"},
       {"msd", "MSD of the rank histogram"},
       {"p_value", "bootstrap p-value of the MSD"},
       {"freq", "relative frequency of rank bin z"}}};
  return describe(p.outfile_grads.trimmed(), layout, text);
}

grads_descriptor sitepool_descriptor(const sitepool::parameters& p) {
  require_grads_out(p.grads_out, "sitepool");
  const common::hour_set hours = common::build_hour_set(p.hour1, p.hour2, p.hour_step, 24);
  // sitebins can go on with an empty set because its pooled block remains; here no block at all
  // would be left to describe.
  if (hours.count == 0)
    throw common::run_error("the hour set of the sitepool run is empty: its GrADS data file holds no value");
  // nbins_p shifts what follows it: with 20 p-value bins, a block holds p_freq in records 1 to 20
  // and q_pooled in 21 to 120.
  const common::grads_layout layout = sitepool::pool_grads_layout(hours, p.nbins_p);
  const std::string nbins_p = std::to_string(p.nbins_p);
  const descriptor_text text{
      "* GrADS descriptor of the GrADS data file of a sitepool run (key outfile_grads).\n"
      "* The file holds one block per hour of the hour set, in the order of the set:\n"
      "* the shares of stations in each of the " + nbins_p + " p-value bins, then the 100\n"
      "* mean relative frequencies of the rank bins. Each block is one ensemble\n"
      "* member, named by its hour: \"set ens 24\" picks the stations' pooled lines.\n"
      "* P-value bin k is level z = k of p_freq; rank bin j is level z = j of q_pooled.\n",
      "sitepool summary, hours " + common::joined(layout.blocks, " ") + ", " + nbins_p + " p-value bins",
      p.miss,
      {{"p_freq", "share of stations in p-value bin z"}, {"q_pooled", "mean relative frequency of rank bin z"}}};
  return describe(p.outfile_grads.trimmed(), layout, text);
}

std::vector<grads_descriptor> sitechart_descriptors(const sitechart::parameters& p) {
  // As sitechart derives it when it reads the group; a group filled in
  // another program has not been read.
  const std::int64_t nyears = std::int64_t{p.year2} - p.year1 + 1;
  // For year1 = 2001, a year2 of 2000 gives 0 and passes, with a descriptor that holds quant
  // alone; 1999 gives -1 and stops here.
  if (nyears < 0) {
    throw common::run_error("year2 = " + std::to_string(p.year2) +
                    " lies before year1 - 1 = " + std::to_string(std::int64_t{p.year1} - 1) +
                    ": the sitechart run stops before its GrADS data files");
  }
  // read_parameters has already applied this limit to a group that it read; the test counts for
  // parameters filled in directly by a caller.
  if (nyears > common::max_years) {
    throw common::run_error("year1 = " + std::to_string(p.year1) + " to year2 = " + std::to_string(p.year2) +
                            " spans " + std::to_string(nyears) + " years; the limit is " +
                            std::to_string(common::max_years) + " years");
  }
  const std::string year1 = std::to_string(p.year1);
  const std::string year2 = std::to_string(p.year2);
  std::string quantiles;
  // Each number brings its own leading blank, so the list can follow the word "quantiles"
  // directly. The comment lines below spell out the same seven numbers as fixed text and must be
  // changed together with plotted_quantiles.
  for (const std::int32_t q : sitechart::plotted_quantiles) quantiles += " " + std::to_string(q);
  // The description of ts subtracts year1 - 1, so that the first year falls on level 1: with year1
  // = 2001 it reads "year - 2000", and 2010 is level 10.
  const descriptor_text series{
      "* GrADS descriptor of the GrADS time series file of a sitechart run (key\n"
      "* grads_data_time_series). For each six-hourly slot (ensemble member 00, 06,\n"
      "* 12, 18) and day of the year (time step 1 to 365; 29 February is left out)\n"
      "* the file holds the values of the years " + year1 + " to " + year2 + " (levels z = 1 to\n"
      "* " + std::to_string(nyears) + " of ts, z = 1 for " + year1 + "), then the quantiles 1, 10, 25, 50, 75, 90\n"
      "* and 99 (levels z = 1 to 7 of quant). The time axis is a year without 29\n"
      "* February; its year number means nothing.\n",
      "values " + year1 + " to " + year2 + " and quantiles",
      p.miss,
      {{"ts", "values, level z = year - " + std::to_string(std::int64_t{p.year1} - 1)},
       {"quant", "quantiles" + quantiles + " of the day and slot"}}};
  std::vector<grads_descriptor> descriptors{
      describe(p.grads_data_time_series.trimmed(), sitechart::time_series_layout(nyears), series)};
  // Without rank histograms their file name need not be set, so it must not be used. When present,
  // this descriptor comes second, after the time series.
  if (p.include_rank_histograms) {
    const descriptor_text histograms{
        "* GrADS descriptor of the GrADS rank histogram file of a sitechart run (key\n"
        "* grads_data_rank_histogram). The file holds the 100 relative frequencies of\n"
        "* the rank histogram of each six-hourly slot (ensemble member 00, 06, 12, 18)\n"
        "* and of the pooled histogram (member 24). Rank bin j is level z = j of hist.\n"
        "* The MSDs and p-values are in the command files msd_and_p-value_*.\n",
        "sitechart rank histograms",
        p.miss,
        {{"hist", "relative frequency of rank bin z"}}};
    descriptors.push_back(
        describe(p.grads_data_rank_histogram.trimmed(), sitechart::rank_histogram_layout(), histograms));
  }
  return descriptors;
}

std::vector<grads_descriptor> make_descriptors(std::string_view program, std::istream& parameters) {
  if (program == "sitebins") return {sitebins_descriptor(sitebins::read_parameters(parameters))};
  if (program == "sitepool") return {sitepool_descriptor(sitepool::read_parameters(parameters))};
  if (program == "sitechart") return sitechart_descriptors(sitechart::read_parameters(parameters));
  // sitectl's main tests the name before it calls, so this answers other callers.
  throw common::run_error("no program named '" + std::string(program) + "'; sitectl knows sitebins, sitepool and sitechart");
}

// The files are written one after another and nothing is undone: if the second fails, the first
// stays on disk.
void write_descriptors(const std::vector<grads_descriptor>& descriptors) {
  for (const grads_descriptor& d : descriptors) {
    common::text_sink out(d.path);
    out.write_text(d.text);
    out.close();
  }
}

}  // namespace grads
