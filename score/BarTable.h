// The bar table the measure scanner builds from the note text: where each bar symbol stands and
// which of the piece's two measure values its bar has, with those values.
#pragma once

#include <cstdint>

#include "Block.h"
#include "NoteFile.h"

constexpr int kMaxBars = 16384;

// The tables indexed by text position hold text positions and bar entries in 16 bits.
static_assert(kNoteTextSize <= 65536 && kMaxBars < 65536);

// Per text position, made by the scanner for the walk: the first bar entry at or after it, and where
// each search ahead of the walks ends from there (see ScanMeasures). Side by side, so that a short
// text takes one page of them.
struct TextIndex {
  std::uint16_t barAt;
  std::uint16_t groupEnd;   // the first ")" or "3"
  std::uint16_t noteAhead;  // the first duration digit followed by a note letter
  std::uint16_t fillerEnd;  // the first character that is neither "@" nor a bar symbol
  std::uint16_t quoteAhead;
  std::uint16_t closeAhead;  // "]"
  std::uint16_t endAhead;    // "!"
};

struct BarTables {
  int pos[kMaxBars];
  int usul[kMaxBars];
  int value[kMaxBars];
  TextIndex at[kNoteTextSize];
};

struct BarTable {
  Block<BarTables> block = NewBlock<BarTables>();
  int* pos = block->pos;      // per bar symbol: its position in the note text
  int* usul = block->usul;    // per bar symbol: 1 or 2, the usul of the bar (measure1 or measure2)
  int* value = block->value;  // per bar symbol: the measure value in force there, -1 before the first
  TextIndex* at = block->at;  // per text position
  int count = 0;
  // The piece's first two distinct measure values, in 128ths of a whole note. -1 when the piece has
  // none (measure1: when its measures could not be told).
  int measure1 = 0;
  int measure2 = 0;
};

// Sums the durations between bar symbols into the bar table, with the piece's first two distinct
// measure values in measure1 and measure2. A third distinct value ends the scan with measure1 = -1. Also makes
// the text's index for the walk.
void ScanMeasures(const NoteFile& note, BarTable& bars);

// The entry of the bar that holds text position pos: the first entry at or after it, bars.count
// past the last one. From the index that ScanMeasures makes (IndexBars, for whoever sets the bar
// table otherwise). Here, since the walk asks at every bar.
inline int BarEntryAt(const BarTable& bars, int pos) {
  const int count = bars.count < kMaxBars ? bars.count : kMaxBars;
  if (count <= 0 || pos > bars.pos[count - 1]) return count;
  if (pos < 0) pos = 0;
  return pos < kNoteTextSize ? bars.at[pos].barAt : count;
}
void IndexBars(BarTable& bars);

// Whether the segno or to-coda mark at pos ends a measure: only where a bar line follows it, past
// the "@" of the text's end.
bool MarkCloses(const NoteFile& note, int pos);

// Where the identification's message points: for 0, the position of the last bar symbol (0 when
// there is none); for 1 or 2, the first bar entry of that usul (the bar count when there is none).
int ErrorLocation(const BarTable& bars, int which);

// The bar entry of the bar symbol at textPos, or -1 when no entry is there. Past the last entry the
// index holds what an earlier text left, but no entry there has the position asked for.
inline int BarAt(const BarTable& bars, int textPos) {
  if (textPos < 0 || textPos >= kNoteTextSize) return -1;
  const int bar = bars.at[textPos].barAt;
  return bar < bars.count && bars.pos[bar] == textPos ? bar : -1;
}
