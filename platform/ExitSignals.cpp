#include "ExitSignals.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>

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
constinit Slot s_ownSlots[kSlots];
// Where this process registers its files: its own slots, or those it shares with the command.
constinit Slot* s_slots = s_ownSlots;

// Only what is async-signal-safe: unlink and _exit.
void OnExitSignal(int signal) {
  for (int i = 0; i < kSlots; ++i)
    if (s_slots[i].used.load()) unlink(s_slots[i].path);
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
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = s_slots[i];
    if (slot.used.load()) continue;
    std::strcpy(slot.path, path);
    slot.used.store(true);  // after the path, so that the handler never sees half a path
    return true;
  }
  return false;
}

void ForgetOnExit(const char* path) {
  for (int i = 0; i < kSlots; ++i)
    if (s_slots[i].used.load() && std::strcmp(s_slots[i].path, path) == 0) {
      s_slots[i].used.store(false);
      return;
    }
}

struct SharedExitFiles {
  Slot slots[kSlots];
};
static_assert(std::atomic<bool>::is_always_lock_free, "the slots' flags are shared between processes");

SharedExitFiles* ShareExitFiles() {
  void* memory = mmap(nullptr, sizeof(SharedExitFiles), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : new (memory) SharedExitFiles;
}

void UseSharedExitFiles(SharedExitFiles* files) {
  if (files) s_slots = files->slots;
}

void EndSharedExitFiles(SharedExitFiles* files) {
  if (!files) return;
  for (Slot& slot : files->slots)
    if (slot.used.load()) unlink(slot.path);
  files->~SharedExitFiles();
  munmap(files, sizeof(SharedExitFiles));
}
