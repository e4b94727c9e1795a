// Fuzz target: the bytes are a SymbTr score in its tab-separated text form; read and built into
// note text, which must be the notation's own.
#include <cstdio>

#include "support/ImportCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string finding = CheckImport(data, size, ScoreFormat::SymbTr);
  if (!finding.empty()) {
    std::fprintf(stderr, "nuv symbtr: %s\n", finding.c_str());
    __builtin_trap();
  }
  return 0;
}
