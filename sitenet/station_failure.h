// Why a station's run ended without its results: the program that stopped
// and how. The runner records it in the station's folder; the network's
// outputs list it with the station.
#pragma once

#include <string>

namespace sitenet {

struct station_failure {
  std::string program;  // "siteboot", "sitebins" or "sitenet"
  int exit_status = 0;
  std::string message;  // the first line of the program's message
};

}  // namespace sitenet
