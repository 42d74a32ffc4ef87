// A one-line progress bar with the rate and the time left, redrawn in place
// on standard error when that is a terminal and there is more than one
// item; silent otherwise, so logs and pipes stay clean.
#ifndef PIXELPREP_APPS_LETTERBOX_PROGRESS_H_
#define PIXELPREP_APPS_LETTERBOX_PROGRESS_H_

#include <chrono>
#include <string>

namespace pixelprep::letterbox {

// The bar for done of total after seconds, for example
// "[##########          ] 150/300  212.4 images/s  0:01 left"; the time
// left is the rest at the rate so far, h:mm:ss past an hour.
std::string ProgressLine(int done, int total, double seconds);

class Progress {
 public:
  // enabled false: silent whatever standard error is.
  Progress(int total, bool enabled);
  // Redraws at most ten times a second, and always for the last item.
  void Update(int done);
  // Erases the bar so that a message gets the line; the next Update draws
  // it again.
  void Clear();
  // Ends the bar's line.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  int total_;
  bool enabled_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
  bool drawn_ = false;
};

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_PROGRESS_H_
