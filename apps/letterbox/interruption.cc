#include "interruption.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace pixelprep::letterbox {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A commit names every file of its set at once: each shard of a sharded run.
constexpr int kSlots = kMaxNamedTemporaries;

struct Slot {
  int dir_fd;
  char name[NAME_MAX + 1];
};
Slot slots[kSlots];
volatile sig_atomic_t slot_used[kSlots];
// Set once when the handlers are installed: whether standard error is a
// terminal, where the progress bar may need erasing.
volatile sig_atomic_t stderr_is_terminal = 0;
// Set once the new set is in place: a stop after it says so.
volatile sig_atomic_t set_in_place = 0;

void Say(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// Only async-signal-safe calls from here on.
void Stop(int signal_number) {
  for (int i = 0; i < kSlots; ++i) {
    if (slot_used[i]) unlinkat(slots[i].dir_fd, slots[i].name, 0);
  }
  if (stderr_is_terminal) Say("\r\033[K");
  Say("pixelprep-letterbox: stopped by ");
  Say(signal_number == SIGINT ? "SIGINT" : signal_number == SIGTERM ? "SIGTERM" : "SIGHUP");
  Say(set_in_place ? "; the new outputs were already in place\n"
                   : "; earlier outputs left as they were\n");
  _exit(128 + signal_number);
}

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kStopSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void RemoveTemporariesOnStop() {
  stderr_is_terminal = isatty(STDERR_FILENO) != 0;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = Stop;
  action.sa_mask = StopSignals();  // one stop at a time
  for (const int s : kStopSignals) {
    // A signal ignored from the start (nohup, a background job) stays so.
    struct sigaction current;
    if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(s, &action, nullptr);
  }
}

SignalsHeld::SignalsHeld() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

int RememberTemporary(int dir_fd, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (slot_used[i]) continue;
    slots[i].dir_fd = dir_fd;
    std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
    slot_used[i] = 1;
    return i;
  }
  return -1;
}

void NoteSetInPlace() { set_in_place = 1; }

void ForgetTemporary(int slot) {
  if (slot >= 0) slot_used[slot] = 0;
}

}  // namespace pixelprep::letterbox
