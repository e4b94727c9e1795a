// Names as musicians type them: Turkish letters, circumflexes, case, blanks and hyphens folded, so
// that "Türkaksağı", "TÜRK AKSAĞI" and "Türk Aksagi" are one name.
#pragma once

#include <string>
#include <string_view>

// The name in plain lower-case ASCII letters and digits: ç→c, ğ→g, ı/İ→i, ö→o, ş→s, ü→u, â→a,
// î→i, û→u; blanks, hyphens and punctuation left out.
std::string FoldName(std::string_view name);

// Whether a name given by a score names this usul of the catalogue: equal when folded, or equal to
// one of the entry's alternatives ("Aksak Semâî/Curcuna", "Müsemmen (Katikofti)", "Yürük/Sengin
// Semâî" read as "Yürük Semâî" or "Sengin Semâî"). A trailing "(6/4)" or "II" of the score's name is
// a variant of the same usul.
bool UsulNameMatches(std::string_view given, std::string_view entry);
