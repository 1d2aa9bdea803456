// sitechart: prepares the plots of one station. It loads the station's time
// series, quantiles and rank histograms by calendar day and six-hourly slot,
// then writes GrADS command files, GrADS data files and text tables.
#include <exception>
#include <iostream>

#include "driver.h"
#include "run_error.h"

int main() {
  try {
    return run_sitechart(std::cin);
  } catch (const std::exception& failure) {
    return report_failure("sitechart", failure);
  }
}
