// Fuzz target: the bytes are a MusicXML score, or, when they begin as a zip archive does, a .mxl
// container; read and built into note text, which must be the notation's own.
#include <cstdio>

#include "support/ImportCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool zip = size >= 2 && data[0] == 'P' && data[1] == 'K';
  const std::string finding = CheckImport(data, size, zip ? ScoreFormat::Mxl : ScoreFormat::MusicXml);
  if (!finding.empty()) {
    std::fprintf(stderr, "nuv musicxml: %s\n", finding.c_str());
    __builtin_trap();
  }
  return 0;
}
