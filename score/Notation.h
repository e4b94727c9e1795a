// What the notation says of the note text, for every reader of it: where a note starts, which bar
// lines close a bar, and the bars' numbers as a musician counts them.
#pragma once

#include <array>
#include <string_view>

#include "BarTable.h"
#include "NoteFile.h"
#include "Symbols.h"

// Whether a note or a rest starts at pos: a duration digit, then a note letter or "?".
inline bool NoteStartsAt(const NoteFile& note, int pos) {
  const char next = note.text[pos + 1];
  return SymbolIndex(note.text[pos], kDurationSet) != 0 && (SymbolIndex(next, kNoteLetterSet) != 0 || next == '?');
}

// In long cycles (16 beats and more) "/" only divides the cycle: it closes no bar.
constexpr bool OnlyDividesCycle(char symbol, int meterNum) {
  return meterNum >= 16 && IsBarLine(symbol, BarLine::Divider);
}

// The number, from 1, of the bar that holds pos, as a message tells it: bar symbols after at least
// one note letter or rest.
int BarNumberAt(const NoteFile& note, int pos);

// The bar symbols and the segno and to-coda marks of a note text: the most bar entries the scanner
// can make of it.
int BarSymbolCount(std::string_view text);

// Whether bar entry `entry` closes a bar of the piece: one that holds a note or a rest since the
// entry before, at a bar line or at a mark that a bar line follows (MarkCloses).
bool ClosesNotedBar(const NoteFile& note, const BarTable& bars, int entry);

// The bars of each of the piece's two usuls as a musician counts them (ClosesNotedBar): how many,
// and the first one's number from 1 among all the bars, with the position of its bar line.
struct UsulBars {
  int count = 0;
  int firstBar = 0;
  int firstPos = -1;
};
std::array<UsulBars, 2> CountUsulBars(const NoteFile& note, const BarTable& bars);
