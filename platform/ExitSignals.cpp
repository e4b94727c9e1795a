#include "ExitSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "TempFile.h"

namespace {

constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// A handful of files at a time at most: the Play command's MIDI file, an output and its WAV file.
// Paths are copied into fixed slots, since the handler may neither allocate nor lock.
constexpr int kSlots = 8;
struct Slot {
  std::atomic<bool> used{false};
  char path[kTempPathSize] = {};
};
// constinit: zero pages of .bss, which no start-up code writes (a dynamic initialiser would touch all eight).
constinit Slot s_slots[kSlots];

// Only what is async-signal-safe: unlink and _exit.
void OnExitSignal(int signal) {
  for (Slot& slot : s_slots)
    if (slot.used.load()) unlink(slot.path);
  _exit(128 + signal);
}

}  // namespace

void InstallExitSignals() {
  struct sigaction action = {};
  action.sa_handler = OnExitSignal;
  sigemptyset(&action.sa_mask);
  // A second signal while the files are removed waits; the first one ends the process.
  for (int signal : kExitSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kExitSignals) sigaction(signal, &action, nullptr);
}

bool RemoveOnExit(const char* path) {
  if (std::strlen(path) >= kTempPathSize) return false;
  for (Slot& slot : s_slots) {
    if (slot.used.load()) continue;
    std::strcpy(slot.path, path);
    slot.used.store(true);  // after the path, so that the handler never sees half a path
    return true;
  }
  return false;
}

void ForgetOnExit(const char* path) {
  for (Slot& slot : s_slots)
    if (slot.used.load() && std::strcmp(slot.path, path) == 0) {
      slot.used.store(false);
      return;
    }
}
