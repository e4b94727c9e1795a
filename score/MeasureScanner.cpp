// The measure scanner: sums the durations between bar symbols and builds the bar table, with the
// piece's first two distinct measure values (in 128ths of a whole note) in measure1 and measure2.
#include <array>
#include <bit>
#include <cstdint>

#include "BarTable.h"
#include "Notation.h"
#include "Symbols.h"

namespace {

// Each byte's kinds of look-ahead as bits: bit k for Ahead kind k, the note's being the duration
// digit's, and kLetterBit for a note letter (a grace note looks for a digit followed by one).
constexpr int kLetterBit = kAheadKinds;
constexpr std::array<std::uint8_t, 256> kAheadClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  const auto bit = [](Ahead kind) { return 1u << static_cast<int>(kind); };
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    unsigned bits = 0;
    if (c == ')' || c == '3') bits |= bit(Ahead::GroupEnd);
    if (SymbolIndex(c, kDurationSet) != 0) bits |= bit(Ahead::NoteAhead);
    if (c != '@' && SymbolIndex(c, kBarSet) == 0) bits |= bit(Ahead::FillerEnd);
    if (c == '"') bits |= bit(Ahead::Quote);
    if (c == ']') bits |= bit(Ahead::Close);
    if (c == '!') bits |= bit(Ahead::End);
    if (SymbolIndex(c, kNoteLetterSet) != 0) bits |= 1u << kLetterBit;
    classes[static_cast<size_t>(byte)] = static_cast<std::uint8_t>(bits);
  }
  return classes;
}();

// Bit k of each of eight bytes (the first the lowest), gathered into eight bits: a multiplication
// moves byte i's bit to bit 56 + i, with no two products meeting.
constexpr std::uint64_t BitsOf(std::uint64_t bytes, int k) {
  return ((bytes >> k) & 0x0101010101010101u) * 0x0102040810204080u >> 56;
}

// Where the searches ahead of the walks end, for every position of the text (the text's end when
// there is nothing to find): a triplet's "(" looks for the first ")" or "3", a grace note for the
// first duration digit followed by a note letter, the repeats and voltas for the first quote, "]"
// or "!" and past "@" and bar symbols. Each then takes its answer in one step, however often a text
// that never brings what is looked for would make it search to the end. A stretch of 64 characters
// at a time, eight by eight: its words of bits, then, from the text's end back, the first place of
// each kind after it.
void IndexLookAheads(const NoteFile& note, BarTable& bars) {
  if (note.length < 0) return;
  const int length = note.length;
  const char* text = note.text;
  const int blocks = length / kIndexSpan + 1;  // the stretch that holds the text's end too
  for (int b = 0; b < blocks; ++b) {
    const int from = b * kIndexSpan;
    const int count = length - from < kIndexSpan ? length - from : kIndexSpan;
    std::uint8_t classes[kIndexSpan] = {};
    for (int i = 0; i < count; ++i) classes[i] = kAheadClasses[static_cast<unsigned char>(text[from + i])];
    std::uint64_t words[kIndexSpan / 8];
    for (int group = 0; group < kIndexSpan / 8; ++group) {
      std::uint64_t bytes = 0;
      for (int i = 0; i < 8; ++i) bytes |= std::uint64_t{classes[group * 8 + i]} << (8 * i);
      words[group] = bytes;
    }
    std::uint64_t found[kAheadKinds + 1];
    for (int k = 0; k <= kAheadKinds; ++k) {
      std::uint64_t bits = 0;  // in a register while the eight words come
      for (int group = 0; group < kIndexSpan / 8; ++group) bits |= BitsOf(words[group], k) << (8 * group);
      found[k] = bits;
    }
    // A digit counts where a letter follows it, the character after the stretch's last included.
    const int note = static_cast<int>(Ahead::NoteAhead);
    if (count > 0) {
      const std::uint64_t nextLetter = kAheadClasses[static_cast<unsigned char>(text[from + count])] >> kLetterBit & 1;
      found[note] &= found[kLetterBit] >> 1 | nextLetter << (count - 1);
    }
    for (int k = 0; k < kAheadKinds; ++k) bars.index[b].ahead[k] = found[k];
  }
  std::uint16_t after[kAheadKinds];
  for (std::uint16_t& first : after) first = static_cast<std::uint16_t>(length);
  for (int b = blocks - 1; b >= 0; --b) {
    TextIndexBlock& block = bars.index[b];
    for (int k = 0; k < kAheadKinds; ++k) {
      block.aheadAfter[k] = after[k];
      if (block.ahead[k]) after[k] = static_cast<std::uint16_t>(b * kIndexSpan + std::countr_zero(block.ahead[k]));
    }
  }
}

// Whether a "(" at pos opens a triplet: "(" ... "3"; a group that meets ")" first is a slur.
bool OpensTriplet(const NoteFile& note, const BarTable& bars, int pos) {
  const int end = AheadFrom(bars, pos + 1, Ahead::GroupEnd);
  return end < note.length && note.text[end] == '3';
}

// The length of the note that starts at pos, in thirds of a 128th so that triplet notes stay whole.
int NoteLength(const NoteFile& note, int pos, bool triplet) {
  const int length = kDurationLengths[SymbolIndex(note.text[pos], kDurationSet)] * (triplet ? 2 : 3);
  return note.text[pos + 2] == '.' ? length * 3 / 2 : length;
}

// Takes a closed measure's value as the first or the second usul of the piece. False for a third
// distinct value: the piece changes its usul more than once.
bool TakeMeasureValue(BarTable& bars, int value) {
  if (bars.measure1 < 0) {
    bars.measure1 = value;
  } else if (value != bars.measure1) {
    if (bars.measure2 < 0)
      bars.measure2 = value;
    else if (value != bars.measure2)
      return false;
  }
  return true;
}

}  // namespace

bool MarkCloses(const NoteFile& note, int pos) {
  int next = pos + 1;
  while (next < note.length && note.text[next] == '@') ++next;
  return next < note.length && SymbolIndex(note.text[next], kBarSet) != 0 &&
         !(note.text[next] == '/' && note.meterNum > 16);
}

int SymbolIndex(char c, const char* symbols) {
  for (int i = 0; symbols[i] != '\0'; ++i)
    if (static_cast<unsigned char>(symbols[i]) == static_cast<unsigned char>(c)) return i + 1;
  return 0;
}

// The bar entries in the text's index, for the stretches up to the last bar symbol: the walk looks
// up the bar of a position at every bar and every usul section.
void IndexBars(BarTable& bars) {
  const int count = bars.count < kMaxBars ? bars.count : kMaxBars;
  if (count <= 0) return;
  const int last = bars.pos[count - 1];
  const int blocks = (last < kNoteTextSize ? last : kNoteTextSize - 1) / kIndexSpan + 1;
  for (int b = 0; b < blocks; ++b) bars.index[b].bars = 0;
  for (int bar = 0; bar < count; ++bar) {
    const int pos = bars.pos[bar];
    if (pos >= 0 && pos < kNoteTextSize) bars.index[pos / kIndexSpan].bars |= std::uint64_t{1} << (pos % kIndexSpan);
  }
  int before = 0;
  for (int b = 0; b < blocks; ++b) {
    bars.index[b].barsBefore = static_cast<std::uint16_t>(before);
    before += CountBits(bars.index[b].bars);
  }
}

void ScanMeasures(const NoteFile& note, BarTable& bars) {
  IndexLookAheads(note, bars);
  bars.measure1 = -1;
  bars.measure2 = -1;
  bool triplet = false;
  int sum = 0;     // thirds of a 128th
  int value = -1;  // the measure value in force; -1 until a measure with notes has been closed
  int entry = 0;

  for (int pos = 0; pos < note.length; ++pos) {
    const char c = note.text[pos];
    if (NoteStartsAt(note, pos)) {
      sum += NoteLength(note, pos, triplet);
    } else if (c == '(') {
      if (OpensTriplet(note, bars, pos)) triplet = true;
    } else if (c == '3') {
      triplet = false;
    } else if (SymbolIndex(c, kBarSet) != 0 || IsMark(c)) {
      if (OnlyDividesCycle(c, note.meterNum)) continue;

      if (!IsMark(c) || MarkCloses(note, pos)) {
        if (sum > 0) value = sum / 3;
        if (!TakeMeasureValue(bars, value)) {
          bars.measure1 = -1;
          bars.count = entry;
          IndexBars(bars);
          return;
        }
      }
      // Symbols past the table's end still measure, but get no entry.
      if (entry < kMaxBars) {
        bars.pos[entry] = pos;
        bars.usul[entry] = value == bars.measure1 ? 1 : 2;
        bars.value[entry] = value;
        ++entry;
      }
      sum = 0;
    }
  }
  bars.count = entry;
  IndexBars(bars);
}

int ErrorLocation(const BarTable& bars, int which) {
  if (which == 0) return bars.count > 0 ? bars.pos[bars.count - 1] : 0;
  for (int entry = 0; entry < bars.count; ++entry)
    if (bars.usul[entry] == which) return entry;
  return bars.count;
}
