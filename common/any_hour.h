// The any-hour p-value of a station: whether some hour of its set is out of
// place, without the dilution of the pooled histogram, where one hour's fault
// weighs only 1 / (number of hours). Each hour's MSD is scaled by the median
// of its bootstrap MSDs, so that hours with fewer values (larger chance MSDs)
// do not decide the maximum alone.
#pragma once

#include <limits>
#include <span>
#include <vector>

#include "common/bootstrap_msd_table.h"
#include "common/bootstrap_tail.h"

namespace common {

struct any_hour_statistics {
  std::vector<double> samples;  // per sample: max over the hours used of MSD_h / median_h
  double observed = std::numeric_limits<double>::quiet_NaN();  // the same of the observed MSDs
  std::int32_t hours_used = 0;
};

// The statistic of every sample and of the station. `observed` holds the
// station's MSD of each hour of the set, in the table's order, without the
// pooled one. An hour is left out when its observed MSD is missing (NaN, or
// its magnitude not below that of `miss`) or its bootstrap MSDs have no
// positive median to scale by. Throws run_error when the sizes differ.
any_hour_statistics compute_any_hour_statistics(const bootstrap_msd_table& table, std::span<const float> observed,
                                                float miss);

// The any-hour p-value: the share of samples whose statistic reaches the
// station's, counted as (b + 1) / (N + 1) like every p-value that is adjusted
// into q-values, and estimated from the tail where no sample reaches it. NaN
// when no hour has values.
p_value_estimate any_hour_p_value(const bootstrap_msd_table& table, std::span<const float> observed, float miss,
                                  const tail_settings& settings = {});

}  // namespace common
