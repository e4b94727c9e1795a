// The bar table the measure scanner builds from the note text: where each bar symbol stands and
// which of the piece's two measure values its bar has, with those values.
#pragma once

#include <bit>
#include <cstdint>

#include "Block.h"
#include "NoteFile.h"

constexpr int kMaxBars = 16384;

// The index holds text positions and bar entries in 16 bits.
static_assert(kNoteTextSize <= 65536 && kMaxBars < 65536);

// What the walk looks for ahead of a text position: the first place at or after it of ...
enum class Ahead {
  GroupEnd,   // ")" or "3"
  NoteAhead,  // a duration digit followed by a note letter
  FillerEnd,  // a character that is neither "@" nor a bar symbol
  Quote,      // '"'
  Close,      // "]"
  End,        // "!"
};
constexpr int kAheadKinds = 6;

// The text's index, made by the scanner for the walk: for each stretch of 64 text positions, a word
// of bits with the bar entries that stand there and one for each kind of look-ahead, with the count
// of entries before the stretch and the first place of each kind after it. Each answer is a shift
// and a count of bits, from about a byte of the index per character of the text.
constexpr int kIndexSpan = 64;
struct TextIndexBlock {
  std::uint64_t bars;
  std::uint64_t ahead[kAheadKinds];
  std::uint16_t barsBefore;
  std::uint16_t aheadAfter[kAheadKinds];  // the text's length when none comes
};

struct BarTables {
  int pos[kMaxBars];
  int usul[kMaxBars];
  int value[kMaxBars];
  TextIndexBlock index[kNoteTextSize / kIndexSpan];
};

struct BarTable {
  Block<BarTables> block = NewBlock<BarTables>();
  int* pos = block->pos;                 // per bar symbol: its position in the note text
  int* usul = block->usul;               // per bar symbol: 1 or 2, the usul of the bar (measure1 or measure2)
  int* value = block->value;             // per bar symbol: the measure value in force there, -1 before the first
  TextIndexBlock* index = block->index;  // per 64 text positions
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

// The set bits of a word in a few operations: std::popcount is a call into the compiler's library
// where the processor's own instruction is not assumed, and the walk counts at every bar.
constexpr int CountBits(std::uint64_t bits) {
  bits -= bits >> 1 & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + (bits >> 2 & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>(bits * 0x0101010101010101u >> 56);
}

// The entry of the bar that holds text position pos: the first entry at or after it, bars.count
// past the last one. From the index that ScanMeasures makes (IndexBars, for whoever sets the bar
// table otherwise). Here, since the walk asks at every bar.
inline int BarEntryAt(const BarTable& bars, int pos) {
  const int count = bars.count < kMaxBars ? bars.count : kMaxBars;
  if (count <= 0 || pos > bars.pos[count - 1]) return count;
  if (pos < 0) pos = 0;
  if (pos >= kNoteTextSize) return count;
  // The entries before pos: those before its stretch, and those of the stretch below its bit.
  const TextIndexBlock& block = bars.index[pos / kIndexSpan];
  const std::uint64_t below = (std::uint64_t{1} << (pos % kIndexSpan)) - 1;
  return block.barsBefore + CountBits(block.bars & below);
}
// The first place of `kind` at or after pos, from 0 up to the text's length (the length when none
// comes), from the index ScanMeasures makes.
inline int AheadFrom(const BarTable& bars, int pos, Ahead kind) {
  const TextIndexBlock& block = bars.index[pos / kIndexSpan];
  const auto k = static_cast<size_t>(kind);
  const std::uint64_t found = block.ahead[k] >> (pos % kIndexSpan);
  return found ? pos + std::countr_zero(found) : block.aheadAfter[k];
}
void IndexBars(BarTable& bars);

// Whether the segno or to-coda mark at pos ends a measure: only where a bar line follows it, past
// the "@" of the text's end.
bool MarkCloses(const NoteFile& note, int pos);

// Where the identification's message points: for 0, the position of the last bar symbol (0 when
// there is none); for 1 or 2, the first bar entry of that usul (the bar count when there is none).
int ErrorLocation(const BarTable& bars, int which);

// The bar entry of the bar symbol at textPos, or -1 when no entry is there.
inline int BarAt(const BarTable& bars, int textPos) {
  if (textPos < 0 || textPos >= kNoteTextSize) return -1;
  const int bar = BarEntryAt(bars, textPos);
  return bar < bars.count && bars.pos[bar] == textPos ? bar : -1;
}
