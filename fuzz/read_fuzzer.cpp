// Fuzz target: the bytes are a note file that the user reads with "&Oku": the header, the note line,
// the measure scan and the usul identification, with every answer of the program checked.
#include <cstdio>

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzRun run;
  const std::string finding = run.Read(data, size);
  if (!finding.empty()) {
    std::fprintf(stderr, "nuv read: %s\n", finding.c_str());
    __builtin_trap();
  }
  return 0;
}
