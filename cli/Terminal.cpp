// Control characters escaped, so that what a terminal shows of a name or a message is only text.
#include "Terminal.h"

#include <cstdio>

namespace {

// Every control character as \xNN, or \t, \n, \r; a line end as it is where `lines` says so.
std::string Escaped(std::string_view text, bool lines) {
  std::string out;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte != 0x7F) || (lines && c == '\n')) {
      out += c;
      continue;
    }
    char escape[8];
    if (c == '\t' || c == '\n' || c == '\r')
      std::snprintf(escape, sizeof escape, "\\%c", c == '\t' ? 't' : c == '\n' ? 'n' : 'r');
    else
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    out += escape;
  }
  return out;
}

}  // namespace

std::string TerminalText(std::string_view text) { return Escaped(text, false); }

std::string MessageText(std::string_view text) { return Escaped(text, true); }
