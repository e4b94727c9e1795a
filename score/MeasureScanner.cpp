// The measure scanner: sums the durations between bar symbols and builds the bar table, with the
// piece's first two distinct measure values (in 128ths of a whole note) in usul1 and usul2.
#include "BarTable.h"
#include "Symbols.h"

namespace {

// Whether a "(" at pos opens a triplet: "(" ... "3"; a group that meets ")" first is a slur.
bool OpensTriplet(const NoteFile& note, int pos) {
  for (int next = pos + 1; next < note.length; ++next) {
    if (note.text[next] == ')') return false;
    if (note.text[next] == '3') return true;
  }
  return false;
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

void ScanMeasures(const NoteFile& note, BarTable& bars) {
  bars.usul1 = -1;
  bars.usul2 = -1;
  bool triplet = false;
  int sum = 0;     // thirds of a 128th, so that triplet notes stay whole
  int value = -1;  // the measure value in force; -1 until a measure with notes has been closed
  int entry = 0;

  for (int pos = 0; pos < note.length; ++pos) {
    const char c = note.text[pos];
    const int digit = SymbolIndex(c, kDurationSet);
    const char next = note.text[pos + 1];
    if (digit != 0 && (SymbolIndex(next, kNoteLetterSet) != 0 || next == '?')) {
      int length = kDurationLengths[digit] * (triplet ? 2 : 3);
      if (note.text[pos + 2] == '.') length = length * 3 / 2;
      sum += length;
    } else if (c == '(') {
      if (OpensTriplet(note, pos)) triplet = true;
    } else if (c == '3') {
      triplet = false;
    } else if (SymbolIndex(c, kBarSet) != 0 || IsMark(c)) {
      // In long cycles "/" only divides the cycle.
      if (c == '/' && note.meterNum >= 16) continue;

      if (!IsMark(c) || MarkCloses(note, pos)) {
        if (sum > 0) value = sum / 3;
        if (bars.usul1 < 0) {
          bars.usul1 = value;
        } else if (value != bars.usul1) {
          if (bars.usul2 < 0) {
            bars.usul2 = value;
          } else if (value != bars.usul2) {
            // A third distinct value: the piece changes its usul more than once.
            bars.usul1 = -1;
            bars.count = entry;
            return;
          }
        }
      }
      // Symbols past the table's end still measure, but get no entry.
      if (entry < kMaxBars) {
        bars.pos[entry] = pos;
        bars.usul[entry] = value == bars.usul1 ? 1 : 2;
        ++entry;
      }
      sum = 0;
    }
  }
  bars.count = entry;
}

int ErrorLocation(const BarTable& bars, int which) {
  if (which == 0) return bars.count > 0 ? bars.pos[bars.count - 1] : 0;
  for (int entry = 0; entry < bars.count; ++entry)
    if (bars.usul[entry] == which) return entry;
  return bars.count;
}

int BarAt(const BarTable& bars, int textPos) {
  const int count = bars.count < kMaxBars ? bars.count : kMaxBars;
  for (int entry = 0; entry < count; ++entry)
    if (bars.pos[entry] == textPos) return entry;
  return -1;
}
