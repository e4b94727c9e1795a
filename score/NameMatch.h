// Names as musicians type them: Turkish letters, circumflexes, case, blanks and hyphens folded, so
// that "Türkaksağı", "TÜRK AKSAĞI" and "Türk Aksagi" are one name.
#pragma once

#include <string>
#include <string_view>

#include "score/UsulCatalogue.h"

// The name in plain lower-case ASCII letters and digits: ç→c, ğ→g, ı/İ→i, ö→o, ş→s, ü→u, â→a,
// î→i, û→u; blanks, hyphens and punctuation left out, a doubled letter single ("kk" is "k").
std::string FoldName(std::string_view name);

// Whether a name given by a score names this usul of the catalogue: equal when folded, or equal to
// one of the entry's alternatives ("Aksak Semâî/Curcuna", "Müsemmen (Katikofti)", "Yürük/Sengin
// Semâî" read as "Yürük Semâî" or "Sengin Semâî"). A trailing "(6/4)" or "II" of the score's name is
// a variant of the same usul.
bool UsulNameMatches(std::string_view given, std::string_view entry);

// The entry of `family` that a score's usul name chooses: the first the name names, else the first
// that one of the catalogue's other names for it (kUsulAliases: a slow form, a variant) names.
struct NamedUsul {
  int index = -1;               // catalogue index, -1 when the name chooses none of the family
  std::string_view alias = {};  // the catalogue's name the alias stands for; empty when named directly
};
NamedUsul FindNamedUsul(std::string_view given, UsulFamily family);
