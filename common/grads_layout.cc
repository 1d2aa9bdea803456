/*
 * Turns block, time and variable indexes into record numbers by summing the levels of the
 * variables, with a variable of 0 levels still taking one record.
 */
#include "common/grads_layout.h"

#include <algorithm>

#include "common/fields.h"

namespace common {

std::int64_t grads_layout::records_per_time() const {
  std::int64_t records = 0;
  for (const grads_variable& v : variables) records += std::max<std::int64_t>(v.levels, 1);
  return records;
}

std::int64_t grads_layout::levels() const {
  std::int64_t longest = 1;
  for (const grads_variable& v : variables) longest = std::max(longest, v.levels);
  return longest;
}

// With 2 times and variables of 0 and 3 levels, a time takes 4 records and a block 8, so record(1,
// 1, 1) is 8 + 4 + 1 + 1 = 14.
std::int64_t grads_layout::record(std::int64_t block, std::int64_t time, std::size_t variable) const {
  std::int64_t r = block * records_per_block() + time * records_per_time() + 1;
  for (std::size_t i = 0; i < variable; ++i) r += std::max<std::int64_t>(variables[i].levels, 1);
  return r;
}

std::string hour_block_name(std::int32_t hour) {
  std::string name;
  append_two_digits(name, hour);
  return name;
}

}  // namespace common
