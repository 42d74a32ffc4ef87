/*
 * Draws a one-line progress bar on stderr, redrawn in place. Update limits how often it draws and
 * gets its text from ProgressLine, while drawn_ records whether a bar is on screen, which Clear
 * and Finish consult before touching the line.
 */
#include "progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace pixelprep::letterbox {

namespace {

// "0:42", "12:05", "1:02:03"; "?" before there is a rate.
std::string Duration(double seconds) {
  // The negated test also catches NaN, as well as the -1 ProgressLine passes when there is no
  // rate.
  if (!(seconds >= 0.0) || seconds > 1e8) return "?";
  const long s = std::lround(seconds);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

std::string ProgressLine(int done, int total, double seconds) {
  constexpr int kBarWidth = 30;
  // Rounds down: 50 of 200 fills 7 of 30 places. A total of 0 shows a full bar instead of dividing
  // by zero.
  const int filled = total > 0 ? done * kBarWidth / total : kBarWidth;
  const double rate = seconds > 0.0 ? done / seconds : 0.0;
  const double left = rate > 0.0 ? (total - done) / rate : -1.0;
  char counts[96];
  std::snprintf(counts, sizeof counts, "] %d/%d  %.1f images/s  %s left", done, total, rate,
                Duration(left).c_str());
  return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + counts;
}

Progress::Progress(int total, bool enabled)
    : total_(total),
      enabled_(enabled && total > 1 && isatty(STDERR_FILENO) != 0),
      start_(Clock::now()),
      last_draw_(start_) {}

void Progress::Update(int done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // The first and the final update skip the 100 ms limit, so the bar can end on the full count.
  if (done < total_ && drawn_ && now - last_draw_ < std::chrono::milliseconds(100)) {
    return;
  }
  last_draw_ = now;
  drawn_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::fprintf(stderr, "\r%s", ProgressLine(done, total_, seconds).c_str());
  std::fflush(stderr);
}

void Progress::Clear() {
  if (!enabled_ || !drawn_) return;
  std::fputs("\r\033[K", stderr);
  drawn_ = false;  // so the next Update draws at once
}

void Progress::Finish() {
  if (enabled_ && drawn_) std::fputc('\n', stderr);
}

}  // namespace pixelprep::letterbox
