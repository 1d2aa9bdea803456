#include "sitechart/chart_tables.h"

namespace sitechart {

void set_unsupplied_to_miss(chart_tables& tables, float miss) {
  tables.msd.fill(miss);
  tables.pval.fill(miss);
  tables.station = common::missing_station(miss);
}

}  // namespace sitechart
