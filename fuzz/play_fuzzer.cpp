// Fuzz target: the first bytes are what the user sets in the dialog (aheng, instruments, usuls,
// metronomes, volumes; see PlaySettings), the rest a note file. The user reads it, sets the
// controls, presses "&Nuv" once or twice and closes the stop dialog; every file played is checked
// to be a well-formed MIDI file, and no temporary file may be left behind.
#include <cstdio>

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzRun run;
  const std::string finding = run.Play(data, size);
  if (!finding.empty()) {
    std::fprintf(stderr, "nuv play: %s\n", finding.c_str());
    __builtin_trap();
  }
  return 0;
}
