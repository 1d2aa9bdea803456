/*
 * Copies the hour set and rebuilds hour_selected, clearing earlier marks first.
 */
#include "tables.h"

void select_hours(sitebins_tables& tables, const hour_set& hours) {
  tables.hours = hours;
  tables.hour_selected.fill(false);
  for (const std::int32_t h : hours) tables.hour_selected[static_cast<std::size_t>(h)] = true;
}
