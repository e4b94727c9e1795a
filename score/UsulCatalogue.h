// The usul catalogue: 52 rhythmic cycles with their names, lengths and kudüm stroke patterns.
#pragma once

#include <array>
#include <string_view>

struct UsulEntry {
  std::string_view name;         // as the usul selectors show it, UTF-8, in Turkish letters
  int timeValue;                 // beats of the time signature's denominator in one cycle
  std::string_view earlierName;  // as earlier versions wrote it, where that differs; `info --json` keeps it
  std::string_view pattern;      // strokes of two characters: a letter (abcxyzhkg), a duration ('!123456)
};

constexpr int kUsulCount = 52;
extern const std::array<UsulEntry, kUsulCount> UsulCatalogue;

// The family of usuls with one time value: adjacent entries, since time values never decrease.
struct UsulFamily {
  int first;  // catalogue index of the first entry, or -1 when no entry has the time value
  int size;   // number of entries, 0 when there is none
};

UsulFamily FindUsulFamily(int timeValue);

// The name `info --json` gives an entry: the one earlier versions wrote, which scripts may compare.
constexpr std::string_view JsonName(const UsulEntry& entry) {
  return entry.earlierName.empty() ? entry.name : entry.earlierName;
}

// Names the sources give a catalogue usul under: its slow form and its variants of the same beats,
// each with the name, or the alternative of the entry's name, that the catalogue knows it by.
struct UsulAlias {
  std::string_view name;  // as a source writes it, UTF-8
  std::string_view usul;  // names a catalogue entry (UsulNameMatches)
};
extern const std::array<UsulAlias, 10> kUsulAliases;
