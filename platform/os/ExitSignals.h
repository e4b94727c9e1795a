// The files a run must not leave behind when a signal ends it. Temporary files and partial outputs
// are registered while they exist; a handler for SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE
// removes every registered file and ends the process with the conventional status 128 + N. Ending
// the process ends its sound with it: the audio driver goes with the process.
#pragma once

#include <vector>

// Installs the handler for the five signals. Called once at start-up, before any file is made.
void InstallExitSignals();

// Registers a file to remove should a signal end the run. False when every slot is taken or the
// path is too long: the file is then not cleaned up by a signal.
bool RemoveOnExit(const char* path);

// The file is gone, or has taken its final name: a signal no longer removes that path.
void ForgetOnExit(const char* path);

// Files registered where other processes see them too: the copies of the program started for the
// inputs of a collection register their files in memory they share with the command, each in a room
// of its own, so that the command removes what is left should a copy end by a signal no handler
// sees (SIGKILL, a crash).
struct ExitSlots;
class SharedExitFiles {
 public:
  explicit SharedExitFiles(int rooms);  // by the command, before it starts any copy
  ~SharedExitFiles();
  SharedExitFiles(const SharedExitFiles&) = delete;
  SharedExitFiles& operator=(const SharedExitFiles&) = delete;

  // A room no running copy has; -1 when none is free or no shared memory could be had.
  int TakeRoom();
  // In the copy, before it registers any file: its files are registered in the room from now on.
  void Use(int room);
  // In the command, once the copy in the room has ended: removes every file still registered
  // there, and frees the room for the next copy.
  void Leave(int room);

 private:
  ExitSlots* m_rooms = nullptr;
  int m_count = 0;
  std::vector<bool> m_taken;
};
