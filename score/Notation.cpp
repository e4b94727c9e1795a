// The bars of the note text as a musician counts them.
#include "Notation.h"

int BarNumberAt(const NoteFile& note, int pos) {
  int bar = 1;
  bool noted = false;
  for (int i = 0; i < pos && i < note.length; ++i) {
    const char c = note.text[i];
    if (SymbolIndex(c, kNoteLetterSet) != 0 || c == '?') {
      noted = true;
    } else if (noted && SymbolIndex(c, kBarSet) != 0) {
      ++bar;
      noted = false;
    }
  }
  return bar;
}

int BarSymbolCount(std::string_view text) {
  int count = 0;
  for (const char c : text)
    if (SymbolIndex(c, kBarSet) != 0 || IsMark(c)) ++count;
  return count;
}

bool ClosesNotedBar(const NoteFile& note, const BarTable& bars, int entry) {
  const int pos = bars.pos[entry];
  bool notes = false;
  for (int p = entry > 0 ? bars.pos[entry - 1] + 1 : 0; p < pos && !notes; ++p) notes = NoteStartsAt(note, p);
  return notes && (!IsMark(note.text[pos]) || MarkCloses(note, pos));
}

std::array<UsulBars, 2> CountUsulBars(const NoteFile& note, const BarTable& bars) {
  std::array<UsulBars, 2> counted{};
  int number = 0;
  for (int entry = 0; entry < bars.count; ++entry) {
    if (!ClosesNotedBar(note, bars, entry)) continue;
    ++number;
    const int usul = bars.usul[entry];
    if (usul != 1 && usul != 2) continue;
    UsulBars& of = counted[static_cast<size_t>(usul - 1)];
    if (of.count++ == 0) {
      of.firstBar = number;
      of.firstPos = bars.pos[entry];
    }
  }
  return counted;
}
