// What a long run shows while it works: on a terminal one line on standard
// error, redrawn in place as the work goes on; elsewhere (a log file, a pipe)
// nothing, so that logs hold no carriage returns.
#pragma once

#include <cstdio>
#include <string_view>

namespace common {

// True when standard error is a terminal.
bool error_is_terminal();

class status_line {
 public:
  // Draws on `stream` only when `shown`; by default on standard error when it is a terminal.
  explicit status_line(bool shown = error_is_terminal(), std::FILE* stream = stderr);
  bool shown() const { return shown_; }
  // Replaces the line with `text`.
  void draw(std::string_view text);
  // Leaves the line as drawn and moves below it.
  void keep();
  // Removes the line.
  void clear();
  // Writes `text` and a line end above the status line, which it clears
  // first; `text` is written whether the status line is shown or not.
  void note(std::string_view text);

 private:
  bool shown_;
  std::FILE* stream_;
};

}  // namespace common
