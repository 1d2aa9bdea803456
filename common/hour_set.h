// The hour set: hour1, hour1 + hour_step, ... not passing hour2, in that
// order (counting down for a negative step).
#pragma once

#include <array>
#include <cstdint>

namespace common {

struct hour_set {
  std::array<std::int32_t, 25> members{};
  std::int32_t count = 0;

  const std::int32_t* begin() const { return members.data(); }
  const std::int32_t* end() const { return members.data() + count; }
};

// Builds the hour set; throws run_error for a zero step or a member outside
// 0..max_hour (23 for hours of the day, 24 when the pooled hour may be chosen).
hour_set build_hour_set(std::int32_t hour1, std::int32_t hour2, std::int32_t hour_step, std::int32_t max_hour);

}  // namespace common
