// The time a run has taken, for its summary.
#pragma once

#include <chrono>

namespace common {

class stopwatch {
 public:
  stopwatch() : start_(std::chrono::steady_clock::now()) {}
  // Seconds since the stopwatch was made.
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace common
