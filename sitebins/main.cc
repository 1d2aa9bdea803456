// sitebins: rank histograms of one station's values among their expected
// quantiles, per hour of the hour set and pooled, with MSDs and bootstrap p-values.
#include <exception>
#include <iostream>

#include "driver.h"
#include "run_error.h"

int main() {
  try {
    return run_sitebins(std::cin);
  } catch (const std::exception& failure) {
    return report_failure("sitebins", failure);
  }
}
