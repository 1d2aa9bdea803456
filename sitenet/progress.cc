/*
 * Counts stations as they end and shows the counts, the rate and the time left on one status line,
 * redrawn at intervals and at once for a note or the last station.
 */
#include "sitenet/progress.h"

#include <cstdio>

namespace sitenet {

progress_line::progress_line(std::size_t total, std::size_t up_to_date)
    : total_(total), done_(up_to_date), failed_(0) {
  draw();
}

void progress_line::station_finished(bool failed) {
  ++made_;
  if (failed)
    ++failed_;
  else
    ++done_;
  // A redraw per station would cost more than the stations on a fast network.
  const auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ > std::chrono::milliseconds(100) || done_ + failed_ == total_) draw();
}

void progress_line::note(const std::string& line) {
  line_.note(line);
  draw();
}

void progress_line::finish() {
  line_.clear();
  std::fflush(stderr);
}

void progress_line::draw() {
  if (!line_.shown()) return;
  last_draw_ = std::chrono::steady_clock::now();
  const double elapsed = clock_.seconds();
  // Stations already up to date took no time, so only made_ counts here: with 100 in total, 40 up
  // to date and 20 made in 10 s, the rate is 2 stations/s and the 40 left give 0:20.
  const double rate = elapsed > 0 ? static_cast<double>(made_) / elapsed : 0;
  const std::size_t left = total_ - done_ - failed_;
  std::string eta = "--:--";
  if (rate > 0) eta = clock_text(static_cast<double>(left) / rate);
  char text[200];
  std::snprintf(text, sizeof text, "[%zu/%zu] done %zu, failed %zu, %.1f stations/s, %s left", done_ + failed_, total_,
                done_, failed_, rate, eta.c_str());
  line_.draw(text);
}

std::string clock_text(double seconds) {
  // Rounding comes before the split into fields, so 3599.6 gives 1:00:00.
  const auto s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace sitenet
