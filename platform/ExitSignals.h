// The files a run must not leave behind when a signal ends it. Temporary files and partial outputs
// are registered while they exist; a handler for SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE
// removes every registered file and ends the process with the conventional status 128 + N. Ending
// the process ends its sound with it: the audio driver goes with the process.
#pragma once

// Installs the handler for the five signals. Called once at start-up, before any file is made.
void InstallExitSignals();

// Registers a file to remove should a signal end the run. False when every slot is taken or the
// path is too long: the file is then not cleaned up by a signal.
bool RemoveOnExit(const char* path);

// The file is gone, or has taken its final name: a signal no longer removes that path.
void ForgetOnExit(const char* path);

// Files registered where another process sees them too: a copy of the program started for one
// input of a collection registers its files in memory it shares with the command, so that the
// command removes what is left should the copy end by a signal no handler sees (SIGKILL, a crash).
struct SharedExitFiles;
// Made by the command before it starts the copy; null when no shared memory could be had.
SharedExitFiles* ShareExitFiles();
// In the copy, before it registers any file: its files are registered there from now on.
void UseSharedExitFiles(SharedExitFiles* files);
// In the command, once the copy has ended: removes every file still registered there, and lets the
// memory go.
void EndSharedExitFiles(SharedExitFiles* files);
