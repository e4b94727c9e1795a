// wsprintf: formats into a buffer of at least 1024 bytes, as the window system's own formatter does.
#pragma once

constexpr int kWsprintfMax = 1024;

// "%d" formats a signed decimal, "%u" an unsigned one, "%s" a text. Writes at most 1024 bytes
// with the NUL and returns the number of characters written.
int wsprintf(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
