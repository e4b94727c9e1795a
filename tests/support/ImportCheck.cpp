#include "support/ImportCheck.h"

#include <cstring>
#include <string_view>

#include "score/Symbols.h"

std::string CheckImport(const uint8_t* data, size_t size, ScoreFormat format) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ImportResult result = ImportScoreBytes(std::string(bytes), format);
  if (result.error) return "";
  const std::string_view text = result.score.file.Text();
  bool group = false;
  bool label = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char byte = static_cast<unsigned char>(c);
    if (label) {
      label = c != '"';
      continue;
    }
    if (c == '[') {
      label = true;
    } else if (c == '(') {
      if (group) return "a group opens inside a group at " + std::to_string(i);
      group = true;
    } else if (c == ')' || c == '3') {
      if (!group) return "a group closes that is not open at " + std::to_string(i);
      group = false;
    } else if (!std::strchr("124567808?.]|{}!", c) && !SymbolIndex(c, kNoteLetterSet) &&
               !SymbolIndex(c, kAccidentalSet) && byte != kSegnoMark && byte != kToCodaMark) {
      return "a character outside the notation at " + std::to_string(i);
    }
  }
  if (group) return "a group is left open";
  if (label) return "a volta label is left open";
  for (int code : result.score.file.keySig)
    if (code < 0 || code > 8) return "a key signature code outside the accidentals";
  return "";
}
