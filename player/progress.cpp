/*
 * Formats and writes a render's progress. FrameDone derives the frame rate from the time since
 * construction, and the seconds left from that rate. In Bar mode it redraws one line in place; in
 * Lines mode it prints a line at most every kLineIntervalSeconds, and always on the last frame.
 * The clock is passed in, and start_ is read from it at construction.
 */
#include "player/progress.h"

#include <unistd.h>

#include <chrono>
#include <cmath>

namespace apeplayer {
namespace {

std::string SecondsLeft(double seconds) {
  // Beyond a year the estimate means nothing (and would not fit a long).
  if (!std::isfinite(seconds) || seconds > 3.2e7) return "? s left";
  char text[64];
  // Rounded to whole seconds: 125.4 becomes 125, shown as "2 min 05 s left".
  const long s = std::lround(seconds);
  if (s >= 60)
    std::snprintf(text, sizeof text, "%ld min %02ld s left", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld s left", s);
  return text;
}

}  // namespace

Progress::Mode Progress::ChooseMode(bool quiet) {
  if (quiet) return Mode::Silent;
  // A terminal can redraw a line with a carriage return; a log or pipe would collect every redraw,
  // so it gets whole lines.
  return isatty(STDERR_FILENO) ? Mode::Bar : Mode::Lines;
}

double Progress::SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Progress::Progress(Mode mode, int total_frames, std::FILE* out, std::function<double()> now_seconds)
    : mode_(mode),
      total_(total_frames),
      out_(out),
      now_(std::move(now_seconds)),
      start_(now_()),
      last_line_(start_) {}

std::string Progress::BarText(int done, int total, double fps, double seconds_left) {
  constexpr int kWidth = 30;
  // Example: 60 of 120 done gives 15 '#' then 15 '-'. A total of 0 shows a full bar instead of
  // dividing by zero.
  const int filled = total > 0 ? done * kWidth / total : kWidth;
  std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(kWidth - filled), '-') + "]";
  char text[128];
  std::snprintf(text, sizeof text, " %d/%d frames  %.1f fps  %s", done, total, fps,
                SecondsLeft(seconds_left).c_str());
  return bar + text;
}

std::string Progress::LineText(int done, int total, double fps, double seconds_left) {
  char text[128];
  std::snprintf(text, sizeof text, "ape-render: %d/%d frames, %.1f fps, %s", done, total, fps,
                SecondsLeft(seconds_left).c_str());
  return text;
}

void Progress::FrameDone(int done) {
  if (mode_ == Mode::Silent) return;
  const double now = now_();
  const double elapsed = now - start_;
  // Example: 60 frames after 6.3 s is 9.5 fps, so the remaining 60 frames take about 6.3 s.
  const double fps = elapsed > 0.0 ? done / elapsed : 0.0;
  const double left = fps > 0.0 ? (total_ - done) / fps : INFINITY;
  if (mode_ == Mode::Bar) {
    // The carriage return puts the bar back at the start of the same line; no newline is written
    // until Finish.
    std::fprintf(out_, "\r%s", BarText(done, total_, fps, left).c_str());
    std::fflush(out_);
  } else if (now - last_line_ >= kLineIntervalSeconds || done == total_) {
    last_line_ = now;
    std::fprintf(out_, "%s\n", LineText(done, total_, fps, left).c_str());
    std::fflush(out_);
  }
}

void Progress::Finish() {
  if (mode_ == Mode::Bar) {
    // Only the bar leaves its line unterminated.
    std::fputc('\n', out_);
    std::fflush(out_);
  }
}

}  // namespace apeplayer
