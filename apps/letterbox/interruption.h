// What a run does when it is told to stop (SIGINT, SIGTERM, SIGHUP): every
// temporary that has a name is removed and the process exits at once with
// status 128 + the signal's number (130, 143, 129), which also stops the
// workers, saying whether the new set got in place first. Temporaries without a name (O_TMPFILE)
// vanish with the process however it ends, SIGKILL included.
#ifndef PIXELPREP_APPS_LETTERBOX_INTERRUPTION_H_
#define PIXELPREP_APPS_LETTERBOX_INTERRUPTION_H_

#include <signal.h>

#include <string>

#include "pixelprep/pipeline.h"

namespace pixelprep::letterbox {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP, except for those
// the process was started ignoring. Safe to call again.
void RemoveTemporariesOnStop();

// Keeps SIGINT, SIGTERM and SIGHUP pending on the calling thread while it
// exists, so that a step of several calls is not cut in two. Outputs are
// put in place only while no worker thread runs, so holding them here holds
// them for the process.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// How many temporaries may have names at once: the most files a set can
// have, its shards, manifest and preview. The table is static (about a
// megabyte, untouched until used), as the stop handler may not allocate.
constexpr int kMaxNamedTemporaries = PIXELPREP_MAX_SHARDS + 2;

// Names the file name in the directory dir_fd as one to remove on a stop,
// until Forget. Call with SignalsHeld, so that no stop falls between making
// the file and naming it here. Returns a slot number, or -1 when too many
// are named already.
int RememberTemporary(int dir_fd, const std::string& name);
void ForgetTemporary(int slot);

// Tells a later stop that the new set is in place, so that it does not say
// the earlier outputs were kept. Call with SignalsHeld around the commit, so
// that a stop held back by it is told.
void NoteSetInPlace();

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_INTERRUPTION_H_
