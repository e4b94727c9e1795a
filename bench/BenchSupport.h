// What the benchmarks share: the pieces they play, a folder of their own for files, and the main
// dialog run on the headless window system with the benchmark's loop inside it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/NuvDlg.h"
#include "platform/headless/HeadlessWindowSystem.h"

// A note file to read and play.
struct Piece {
  std::string name;  // as the benchmark's name shows it
  std::string path;  // empty when the piece is not there (no examples yet)
};

// The tune pair of bench/tunes, the longest piece of examples/, and a generated piece of 1000
// characters. All of them read and play without a message.
std::vector<Piece> BenchPieces();

// The note text of the generated piece: 9/8 bars with every kind of note, a repeat, exactly
// `length` characters (at least 20).
std::string GeneratedNoteText(size_t length = 1000);

// The benchmarks' folder, made under $TMPDIR (or /tmp) at the first call and removed at exit;
// TMPDIR then points into it, so that the program's temporary files go there too.
const std::string& BenchFolder();
long FileSize(const std::string& path);
// The whole file; empty when it cannot be read.
std::string FileBytes(const std::string& path);

// Google Benchmark set up from the command line, with a warm-up of 0.2 s before each benchmark put
// first, so that the first one does not run while the processor is still slow (a
// --benchmark_min_warmup_time given wins). False when an argument is not understood.
bool InitializeBenchmarks(int argc, char** argv);

// The main dialog on the headless window system, with a note file read and the first usul of each
// list chosen (so that the kudüm plays). Run() opens the dialog, calls `work` inside it and closes
// it; `work` may press buttons by calling handlers (dlg.OnPlay()) and queue actions on `user`.
struct BenchSession {
  HeadlessWindowSystem user;
  CNuvDlg dlg;

  void Run(const std::string& notePath, const std::function<void()>& work);
  // The message boxes shown so far, as one text; empty when none was shown.
  std::string Messages() const;
};
