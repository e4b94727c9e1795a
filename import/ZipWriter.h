// A zip archive made in memory from named entries, through libzip (opened at run time, as for
// reading an .mxl score): for the .mxl export.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct ZipEntry {
  const char* name;
  std::string_view bytes;
  bool store;  // kept uncompressed (an .mxl's mimetype must be)
};

// The archive's bytes, the entries in their order. Empty, with why, when libzip is missing or fails.
std::string ZipBytes(std::span<const ZipEntry> entries, std::string& why);
