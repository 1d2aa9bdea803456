// The layout of a GrADS data file as its descriptor tells it to GrADS:
// blocks (GrADS's ensemble members) outermost, then time steps, then the
// variables in order, each with its levels; x and y are single points. The
// module that writes a file builds its layout and places its records by it,
// and sitectl describes the file from the same layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace common {

struct grads_variable {
  std::string name;
  std::int64_t levels = 0;  // 0: one record without a level axis, as GrADS counts it
};

struct grads_layout {
  std::vector<std::string> blocks;  // the block names, in file order
  std::int64_t times = 1;           // time steps in each block
  std::vector<grads_variable> variables;

  std::int64_t records_per_time() const;
  std::int64_t records_per_block() const { return times * records_per_time(); }
  std::int64_t records() const { return static_cast<std::int64_t>(blocks.size()) * records_per_block(); }
  // The level axis: as long as the longest variable, at least one level.
  std::int64_t levels() const;
  // The record number (from 1) of the first level of `variable` at `time` of
  // `block`, all three counted from 0.
  std::int64_t record(std::int64_t block, std::int64_t time = 0, std::size_t variable = 0) const;
};

// "06": an hour as the name of its block.
std::string hour_block_name(std::int32_t hour);

}  // namespace common
