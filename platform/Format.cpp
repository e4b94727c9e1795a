#include "Format.h"

#include <cstdarg>
#include <cstdio>

int wsprintf(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = std::vsnprintf(out, kWsprintfMax, format, args);
  va_end(args);
  return written < kWsprintfMax ? written : kWsprintfMax - 1;
}
