// Folding of names for matching, the catalogue's ways of giving one usul several names, and the
// entry of a family a source's name chooses.
#include "score/NameMatch.h"

#include <vector>

#include "score/Trim.h"

namespace {

// The plain letter of each Turkish or circumflexed letter, by its code point.
struct Fold {
  char32_t from;
  char to;
};
constexpr Fold kFolds[] = {{0xE7, 'c'}, {0xC7, 'c'}, {0x11F, 'g'}, {0x11E, 'g'}, {0x131, 'i'}, {0x130, 'i'},
                           {0xF6, 'o'}, {0xD6, 'o'}, {0x15F, 's'}, {0x15E, 's'}, {0xFC, 'u'},  {0xDC, 'u'},
                           {0xE2, 'a'}, {0xC2, 'a'}, {0xEE, 'i'},  {0xCE, 'i'},  {0xFB, 'u'},  {0xDB, 'u'}};

// The code point at name[i] and its length in bytes; a byte that starts no UTF-8 sequence is one
// code point of its own.
char32_t Decode(std::string_view name, size_t i, size_t& length) {
  const unsigned char lead = static_cast<unsigned char>(name[i]);
  length = 1;
  if (lead < 0x80) return lead;
  const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (need == 1 || i + need > name.size()) return lead;
  char32_t code = lead & (0x7F >> need);
  for (size_t k = 1; k < need; ++k) {
    const unsigned char next = static_cast<unsigned char>(name[i + k]);
    if ((next & 0xC0) != 0x80) return lead;
    code = code << 6 | (next & 0x3F);
  }
  length = need;
  return code;
}

}  // namespace

std::string FoldName(std::string_view name) {
  std::string folded;
  for (size_t i = 0; i < name.size();) {
    size_t length;
    const char32_t code = Decode(name, i, length);
    i += length;
    char c = 0;
    if (code >= 'A' && code <= 'Z')
      c = static_cast<char>(code - 'A' + 'a');
    else if ((code >= 'a' && code <= 'z') || (code >= '0' && code <= '9'))
      c = static_cast<char>(code);
    else
      for (const Fold& fold : kFolds)
        if (fold.from == code) c = fold.to;
    // "n" before "b" is spoken, and often written, "m": Çenber and Cember are one usul.
    if (c == 'b' && !folded.empty() && folded.back() == 'n') folded.back() = 'm';
    // A doubled letter is written single as often: Mürekkeb and Mürekeb are one usul.
    if (c >= 'a' && c <= 'z' && !folded.empty() && folded.back() == c) continue;
    if (c != 0) folded += c;
  }
  return folded;
}

bool UsulNameMatches(std::string_view given, std::string_view entry) {
  // The score's variant marks: a parenthesised time signature, a Roman numeral in any case.
  given = Trimmed(given, " ");
  if (given.ends_with(")")) given = Trimmed(given.substr(0, given.rfind('(')), " ");
  for (std::string_view numeral : {" iii", " ii", " i"}) {
    if (given.size() < numeral.size()) continue;
    bool same = true;
    for (size_t i = 0; i < numeral.size(); ++i) {
      const char c = given[given.size() - numeral.size() + i];
      same = same && (c == numeral[i] || c == numeral[i] - 'a' + 'A');
    }
    if (same) {
      given = Trimmed(given.substr(0, given.size() - numeral.size()), " ");
      break;
    }
  }
  const std::string wanted = FoldName(given);
  if (wanted.empty()) return false;
  if (wanted == FoldName(entry)) return true;

  // The entry's alternatives: split at '/', '(' and ')'.
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= entry.size(); ++i)
    if (i == entry.size() || entry[i] == '/' || entry[i] == '(' || entry[i] == ')') {
      const std::string_view part = Trimmed(entry.substr(start, i - start), " ");
      if (!part.empty()) parts.push_back(part);
      start = i + 1;
    }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (wanted == FoldName(parts[i])) return true;
    // "Yürük/Sengin Semâî": a one-word alternative shares the last word of the one after it.
    const std::string_view after = i + 1 < parts.size() ? parts[i + 1] : std::string_view();
    const size_t blank = after.rfind(' ');
    if (parts[i].find(' ') == std::string_view::npos && blank != std::string_view::npos &&
        wanted == FoldName(std::string(parts[i]) + std::string(after.substr(blank))))
      return true;
  }
  return false;
}

NamedUsul FindNamedUsul(std::string_view given, UsulFamily family) {
  for (int i = family.first; i >= 0 && i < family.first + family.size; ++i)
    if (UsulNameMatches(given, UsulCatalogue[static_cast<size_t>(i)].name)) return {i};
  for (const UsulAlias& alias : kUsulAliases) {
    if (!UsulNameMatches(given, alias.name)) continue;
    for (int i = family.first; i >= 0 && i < family.first + family.size; ++i)
      if (UsulNameMatches(alias.usul, UsulCatalogue[static_cast<size_t>(i)].name)) return {i, alias.usul};
  }
  return {};
}
