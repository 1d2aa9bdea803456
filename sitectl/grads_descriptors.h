// The GrADS descriptors (.ctl files) of the GrADS data files that a run
// writes, made from the same param group that the run read and from the
// layout by which the program's writer places the records, so that they match
// its hour set, nbins_p, date window and missing-value code.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "sitebins/parameters.h"
#include "sitechart/parameters.h"
#include "sitepool/parameters.h"

namespace grads {

struct grads_descriptor {
  std::string path;  // the data file's name with ".ctl" appended
  std::string text;
};

// The descriptor of the GrADS data file of a sitebins or sitepool run with
// these values. Throws run_error naming the key when the run writes none.
grads_descriptor sitebins_descriptor(const sitebins::parameters& p);
grads_descriptor sitepool_descriptor(const sitepool::parameters& p);

// The descriptors of a sitechart run: the time series, and the rank
// histograms when it includes them. Throws run_error when the date window
// ends before it starts.
std::vector<grads_descriptor> sitechart_descriptors(const sitechart::parameters& p);

// sitectl's front end: reads the param group of a run of `program` (sitebins, sitepool or
// sitechart) with that program's own reader and returns the descriptors of
// the GrADS data files that the run writes: one for sitebins and sitepool,
// one or two for sitechart (the rank histograms only when it includes them).
// Throws run_error naming the key when the run writes no GrADS data file.
std::vector<grads_descriptor> make_descriptors(std::string_view program, std::istream& parameters);

// Writes each descriptor to its path.
void write_descriptors(const std::vector<grads_descriptor>& descriptors);

}  // namespace grads
