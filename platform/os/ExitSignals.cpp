#include "ExitSignals.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>

#include "TempFile.h"

// A handful of files at a time at most: the Play command's MIDI file, an output and its WAV file.
// Paths are copied into fixed slots, since the handler may neither allocate nor lock.
constexpr int kSlots = 8;
// The flags ahead of the paths: a look at which slots are used touches one page.
struct ExitSlots {
  std::atomic<bool> used[kSlots];
  std::atomic<bool> claimed[kSlots];  // taken by a thread registering a file (the score window's engraver too)
  char path[kSlots][kTempPathSize];

  void RemoveUsed() const {
    for (int i = 0; i < kSlots; ++i)
      if (used[i].load()) unlink(path[i]);
  }
};

namespace {

constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// constinit: zero pages of .bss, which no start-up code writes (a dynamic initialiser would touch them all).
constinit ExitSlots s_ownSlots{};
// Where this process registers its files: its own slots, or those it shares with the command.
constinit ExitSlots* s_slots = &s_ownSlots;

// Only what is async-signal-safe: unlink and _exit.
void OnExitSignal(int signal) {
  s_slots->RemoveUsed();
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
    bool free = false;
    if (!s_slots->claimed[i].compare_exchange_strong(free, true)) continue;
    std::strcpy(s_slots->path[i], path);
    s_slots->used[i].store(true);  // after the path, so that the handler never sees half a path
    return true;
  }
  return false;
}

void ForgetOnExit(const char* path) {
  for (int i = 0; i < kSlots; ++i)
    if (s_slots->used[i].load() && std::strcmp(s_slots->path[i], path) == 0) {
      s_slots->used[i].store(false);
      s_slots->claimed[i].store(false);
      return;
    }
}

static_assert(std::atomic<bool>::is_always_lock_free, "the slots' flags are shared between processes");

SharedExitFiles::SharedExitFiles(int rooms) {
  if (rooms <= 0) return;
  const size_t size = sizeof(ExitSlots) * static_cast<size_t>(rooms);
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  // Each room's flags are made, false; its paths are left as the memory came, zero, each page
  // untouched until a copy registers a file.
  m_rooms = static_cast<ExitSlots*>(memory);
  for (int room = 0; room < rooms; ++room) new (&m_rooms[room]) ExitSlots;
  m_count = rooms;
  m_taken.assign(static_cast<size_t>(rooms), false);
}

SharedExitFiles::~SharedExitFiles() {
  if (!m_rooms) return;
  for (int room = 0; room < m_count; ++room) m_rooms[room].~ExitSlots();
  munmap(m_rooms, sizeof(ExitSlots) * static_cast<size_t>(m_count));
}

int SharedExitFiles::TakeRoom() {
  for (int room = 0; room < m_count; ++room)
    if (!m_taken[static_cast<size_t>(room)]) {
      m_taken[static_cast<size_t>(room)] = true;
      return room;
    }
  return -1;
}

void SharedExitFiles::Use(int room) {
  if (room >= 0 && room < m_count) s_slots = &m_rooms[room];
}

void SharedExitFiles::Leave(int room) {
  if (room < 0 || room >= m_count) return;
  ExitSlots& slots = m_rooms[room];
  slots.RemoveUsed();
  for (std::atomic<bool>& used : slots.used) used.store(false);
  for (std::atomic<bool>& claimed : slots.claimed) claimed.store(false);
  m_taken[static_cast<size_t>(room)] = false;
}
