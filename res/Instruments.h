// The instrument table: each entry of the two instrument selectors with its General MIDI program
// and whether it plays an octave down ("(pes)"), and the entries the dialog starts with.
#pragma once

#include <array>
#include <string_view>

struct Instrument {
  std::string_view name;  // as the selector shows it, UTF-8
  int program;            // 0-based, as written in the Program Change event; -1: no instrument
  bool octaveDown;
};

// The two pianos share one program; "(pes)" plays an octave lower, which is what tells them apart.
constexpr std::array<Instrument, 11> kInstruments1 = {{
    {"Piyano (pes)", 0, true},
    {"Piyano (tiz)", 0, false},
    {"Klavikord (eski piyano)", 7, false},
    {"Silofon", 13, false},
    {"Klasik gitar", 25, false},
    {"Elektrogitar", 26, false},
    {"Elektrobas (pes)", 33, true},
    {"Harp", 46, false},
    {"Sitar (Hint sazi)", 104, false},
    {"Banco", 105, false},
    {"1. Saz yok", -1, false},
}};

// The last two entries have no text; choosing one leaves the second instrument out.
constexpr std::array<Instrument, 13> kInstruments2 = {{
    {"Keman", 40, false},
    {"Viyolonsel (pes)", 42, true},
    {"Shakuhachi (Japon neyi)", 77, false},
    {"Pan flütü", 75, false},
    {"Flüt", 73, false},
    {"Klarnet", 71, false},
    {"Tenör saksofon (pes)", 66, true},
    {"Trompet", 56, false},
    {"Akordeon", 21, false},
    {"Kilise Orgu", 19, false},
    {"2. saz yok", -1, false},
    {"", -1, false},
    {"", -1, false},
}};

constexpr int kDefaultInstrument1 = 6;  // "Elektrobas (pes)"
constexpr int kDefaultInstrument2 = 2;  // "Shakuhachi (Japon neyi)"

// The entry of a selector, or no instrument for an entry it does not have (-1: none is current).
template <size_t N>
constexpr Instrument InstrumentAt(const std::array<Instrument, N>& table, int entry) {
  return entry >= 0 && entry < static_cast<int>(N) ? table[static_cast<size_t>(entry)] : Instrument{"", -1, false};
}
