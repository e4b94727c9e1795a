// The measure scanner: sums the durations between bar symbols and builds the bar table, with the
// piece's first two distinct measure values (in 128ths of a whole note) in measure1 and measure2.
#include <cstdint>

#include "BarTable.h"
#include "Notation.h"
#include "Symbols.h"

namespace {

// Where the searches ahead of the walks end, for every position of the text from its end back (the
// text's end when there is nothing to find): a triplet's "(" looks for the first ")" or "3", a grace
// note for the first duration digit followed by a note letter, the repeats and voltas for the first
// quote, "]" or "!" and past "@" and bar symbols. Each then takes its answer in one step, however
// often a text that never brings what is looked for would make it search to the end.
void IndexLookAheads(const NoteFile& note, BarTable& bars) {
  if (note.length < 0) return;
  TextIndex* at = bars.at;
  // The answers from the position after this one, kept here rather than read back from the entry
  // just written: each position would wait for the store before it.
  std::uint16_t groupEnd, noteAhead, fillerEnd, quoteAhead, closeAhead, endAhead;
  groupEnd = noteAhead = fillerEnd = quoteAhead = closeAhead = endAhead = static_cast<std::uint16_t>(note.length);
  for (int pos = note.length;; --pos) {
    TextIndex& entry = at[pos];
    entry.groupEnd = groupEnd;
    entry.noteAhead = noteAhead;
    entry.fillerEnd = fillerEnd;
    entry.quoteAhead = quoteAhead;
    entry.closeAhead = closeAhead;
    entry.endAhead = endAhead;
    if (pos == 0) break;
    const char c = note.text[pos - 1];
    const auto here = static_cast<std::uint16_t>(pos - 1);
    if (c == ')' || c == '3') groupEnd = here;
    if (SymbolIndex(c, kDurationSet) != 0 && SymbolIndex(note.text[pos], kNoteLetterSet) != 0) noteAhead = here;
    if (c != '@' && SymbolIndex(c, kBarSet) == 0) fillerEnd = here;
    if (c == '"') quoteAhead = here;
    if (c == ']') closeAhead = here;
    if (c == '!') endAhead = here;
  }
}

// Whether a "(" at pos opens a triplet: "(" ... "3"; a group that meets ")" first is a slur.
bool OpensTriplet(const NoteFile& note, const BarTable& bars, int pos) {
  const int end = bars.at[pos + 1].groupEnd;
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

// For every text position up to the last bar symbol, the first bar entry at or after it: the walk
// looks up the bar of a position at every bar and every usul section.
void IndexBars(BarTable& bars) {
  int pos = 0;
  for (int bar = 0; bar < bars.count && bar < kMaxBars; ++bar)
    for (; pos <= bars.pos[bar] && pos < kNoteTextSize; ++pos) bars.at[pos].barAt = static_cast<std::uint16_t>(bar);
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
