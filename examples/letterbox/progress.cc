/*
 * Draws a progress bar on one line of stderr, going back to its start with a carriage return. The
 * constructor settles whether to draw at all: only for more than one item and on a terminal. Clear
 * wipes the line so that a message can be printed, and drawn_ tells it and Finish whether there is
 * a line to deal with.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace pixelprep::letterbox {

std::string ProgressLine(int done, int total, double seconds) {
  constexpr int kBarWidth = 30;
  // Rounds down, so 30 of 31 fills 29 cells; done must not exceed total, or the padding length
  // goes negative.
  const int filled = total > 0 ? done * kBarWidth / total : kBarWidth;
  const double rate = seconds > 0.0 ? done / seconds : 0.0;
  char counts[64];
  std::snprintf(counts, sizeof counts, "] %d/%d  %.1f images/s", done, total,
                rate);
  return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') +
         counts;
}

Progress::Progress(int total)
    : total_(total),
      enabled_(total > 1 && isatty(STDERR_FILENO) != 0),
      start_(Clock::now()),
      last_draw_(start_) {}

void Progress::Update(int done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // The first draw, the one after Clear and the last are exempt from the 100 ms limit.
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
