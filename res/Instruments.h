// The instrument table: each entry of the two instrument selectors with its General MIDI program
// and whether it plays an octave down ("(pes)"), its name in English, and the entries the dialog
// starts with. A note file keeps the Turkish name, whatever language the dialog shows.
#pragma once

#include <array>
#include <string_view>

struct Instrument {
  std::string_view name;  // as the selector shows it, UTF-8
  int program;            // 0-based, as written in the Program Change event; -1: no instrument
  bool octaveDown;
  std::string_view english;  // the name the English dialog shows
};

// The two pianos share one program; "(pes)" plays an octave lower, which is what tells them apart.
constexpr std::array<Instrument, 11> kInstruments1 = {{
    {"Piyano (pes)", 0, true, "Piano (low)"},
    {"Piyano (tiz)", 0, false, "Piano (high)"},
    {"Klavikord (eski piyano)", 7, false, "Clavichord (old piano)"},
    {"Silofon", 13, false, "Xylophone"},
    {"Klasik gitar", 25, false, "Classical guitar"},
    {"Elektrogitar", 26, false, "Electric guitar"},
    {"Elektrobas (pes)", 33, true, "Electric bass (low)"},
    {"Harp", 46, false, "Harp"},
    {"Sitar (Hint sazı)", 104, false, "Sitar (Indian lute)"},
    {"Banco", 105, false, "Banjo"},
    {"1. Saz yok", -1, false, "No 1st instrument"},
}};

// The last two entries have no text; choosing one leaves the second instrument out.
constexpr std::array<Instrument, 13> kInstruments2 = {{
    {"Keman", 40, false, "Violin"},
    {"Viyolonsel (pes)", 42, true, "Cello (low)"},
    {"Shakuhachi (Japon neyi)", 77, false, "Shakuhachi (Japanese ney)"},
    {"Pan flütü", 75, false, "Pan flute"},
    {"Flüt", 73, false, "Flute"},
    {"Klarnet", 71, false, "Clarinet"},
    {"Tenör saksofon (pes)", 66, true, "Tenor saxophone (low)"},
    {"Trompet", 56, false, "Trumpet"},
    {"Akordeon", 21, false, "Accordion"},
    {"Kilise orgu", 19, false, "Church organ"},
    {"2. Saz yok", -1, false, "No 2nd instrument"},
    {"", -1, false, ""},
    {"", -1, false, ""},
}};

constexpr int kDefaultInstrument1 = 6;  // "Elektrobas (pes)"
constexpr int kDefaultInstrument2 = 2;  // "Shakuhachi (Japon neyi)"

// The entry of a selector, or no instrument for an entry it does not have (-1: none is current).
template <size_t N>
constexpr Instrument InstrumentAt(const std::array<Instrument, N>& table, int entry) {
  return entry >= 0 && entry < static_cast<int>(N) ? table[static_cast<size_t>(entry)] : Instrument{"", -1, false, ""};
}
