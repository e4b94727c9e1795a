// LilyPond as a child process: `lilypond` found on PATH, started with an argument vector (never
// through a shell) in a folder of its own, given a time limit, its messages kept.
#pragma once

#include <atomic>
#include <string>
#include <vector>

struct LilypondRun {
  bool started = false;   // false: no lilypond could be run (`startError` says why)
  int startError = 0;     // the errno of the exec
  bool timedOut = false;  // killed at the time limit
  bool stopped = false;   // killed because `stop` was set
  int status = -1;        // its exit status, or -1 when a signal ended it
  std::string messages;   // what it wrote on its standard output and error
  bool Succeeded() const { return started && !timedOut && !stopped && status == 0; }
};

// Runs `lilypond ARGUMENTS…` in `folder` and waits for it, at most `limitSeconds`; when `stop` is
// given, also until another thread sets it (looked at every 50 ms), for a window that closes.
LilypondRun RunLilypond(const std::vector<std::string>& arguments, const std::string& folder, int limitSeconds,
                        const std::atomic<bool>* stop = nullptr);

// The time limit of an engraving: NUV_LILYPOND_TIMEOUT seconds when set to a whole number from 1
// to 86400, else 300.
int LilypondTimeLimit();
