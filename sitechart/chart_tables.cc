#include "chart_tables.h"

void set_unsupplied_to_miss(chart_tables& tables, float miss) {
  tables.msd.fill(miss);
  tables.pval.fill(miss);
  tables.station = missing_station(miss);
}
