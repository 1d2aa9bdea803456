// sitepool: summarises the rank histograms of many stations, read from one
// joined rank histogram file, per hour of the hour set.
#include <exception>
#include <iostream>

#include "driver.h"
#include "run_error.h"

int main() {
  try {
    return run_sitepool(std::cin);
  } catch (const std::exception& failure) {
    return report_failure("sitepool", failure);
  }
}
