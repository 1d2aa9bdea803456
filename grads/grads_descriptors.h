// The GrADS descriptors (.ctl files) of the GrADS data files that a run
// writes, made from the same param group that the run read and from the
// layout by which the program's writer places the records, so that they match
// its hour set, nbins_p, date window and missing-value code.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace grads {

struct grads_descriptor {
  std::string path;  // the data file's name with ".ctl" appended
  std::string text;
};

// Reads the param group of a run of `program` (sitebins, sitepool or
// sitechart) with that program's own reader and returns the descriptors of
// the GrADS data files that the run writes: one for sitebins and sitepool,
// one or two for sitechart (the rank histograms only when it includes them).
// Throws run_error naming the key when the run writes no GrADS data file.
std::vector<grads_descriptor> make_descriptors(std::string_view program, std::istream& parameters);

// Writes each descriptor to its path.
void write_descriptors(const std::vector<grads_descriptor>& descriptors);

}  // namespace grads
