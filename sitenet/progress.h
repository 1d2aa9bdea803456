// What a long run shows while it works: on a terminal one status line on
// standard error, rewritten as stations finish; elsewhere nothing until the
// summary. Failures are printed as they happen in both cases.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "common/status_line.h"
#include "common/stopwatch.h"

namespace sitenet {

class progress_line {
 public:
  progress_line(std::size_t total, std::size_t up_to_date);
  void station_finished(bool failed);
  // Prints a line above the status line (or alone when not on a terminal).
  void note(const std::string& line);
  // Clears the status line.
  void finish();

 private:
  void draw();
  std::size_t total_, done_, failed_, made_ = 0;
  common::status_line line_;
  common::stopwatch clock_;
  std::chrono::steady_clock::time_point last_draw_{};
};

// "1:02:03" or "2:03".
std::string clock_text(double seconds);

}  // namespace sitenet
