// The measure scanner: sums the durations between bar symbols and builds the bar table, with the
// piece's first two distinct measure values (in 128ths of a whole note) in m_usul1 and m_usul2.
#include <array>
#include <cstdint>

#include "app/NuvDlg.h"
#include "score/Symbols.h"

namespace {

// 128ths of a whole note per duration digit, by its position in kDurationSymbols; position 3 is
// the second "2", never returned.
constexpr std::array<int, 9> kScanDurations = {0, 128, 64, 0, 32, 4, 2, 8, 16};

bool IsMark(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte == kSegnoMark || byte == kToCodaMark;
}

}  // namespace

int SymbolIndex(char c, const char* symbols) {
  for (int i = 0; symbols[i] != '\0'; ++i)
    if (static_cast<unsigned char>(symbols[i]) == static_cast<unsigned char>(c)) return i + 1;
  return 0;
}

// Where the searches ahead of the walks end, for every position of the text from its end back (the
// text's end when there is nothing to find): a triplet's "(" looks for the first ")" or "3", a grace
// note for the first duration digit followed by a note letter, the repeats and voltas for the first
// quote, "]" or "!" and past "@" and bar symbols. Each then takes its answer in one step, however
// often a text that never brings what is looked for would make it search to the end.
void CNuvDlg::IndexLookAheads() {
  if (m_noteLen < 0) return;
  TextIndex* at = m_tables->at;
  const auto end = static_cast<std::uint16_t>(m_noteLen);
  TextIndex& last = at[m_noteLen];
  last.groupEnd = last.noteAhead = last.fillerEnd = last.quoteAhead = last.closeAhead = last.endAhead = end;
  for (int p = m_noteLen - 1; p >= 0; --p) {
    const char c = m_noteText[p];
    const auto here = static_cast<std::uint16_t>(p);
    const TextIndex& next = at[p + 1];
    TextIndex& t = at[p];
    t.groupEnd = c == ')' || c == '3' ? here : next.groupEnd;
    const bool noteStarts = SymbolIndex(c, kDurationSet) != 0 && SymbolIndex(m_noteText[p + 1], kNoteLetterSet) != 0;
    t.noteAhead = noteStarts ? here : next.noteAhead;
    t.fillerEnd = c == '@' || SymbolIndex(c, kBarSet) != 0 ? next.fillerEnd : here;
    t.quoteAhead = c == '"' ? here : next.quoteAhead;
    t.closeAhead = c == ']' ? here : next.closeAhead;
    t.endAhead = c == '!' ? here : next.endAhead;
  }
}

// For every text position up to the last bar symbol, the first bar entry at or after it: the walk
// looks up the bar of a position at every bar and every usul section.
void CNuvDlg::IndexBars() {
  TextIndex* at = m_tables->at;
  int p = 0;
  for (int bar = 0; bar < m_barCount && bar < kMaxBars; ++bar)
    for (; p <= m_barPos[bar] && p < kNoteTextSize; ++p) at[p].barAt = static_cast<std::uint16_t>(bar);
}

int CNuvDlg::BarEntryAt(int pos) const {
  const int count = m_barCount < kMaxBars ? m_barCount : kMaxBars;
  if (count <= 0 || pos > m_barPos[count - 1]) return count;
  if (pos < 0) pos = 0;
  return pos < kNoteTextSize ? m_tables->at[pos].barAt : count;
}

void CNuvDlg::ScanMeasures() {
  IndexLookAheads();
  m_usul1 = -1;
  m_usul2 = -1;
  m_triplet = 0;
  int sum = 0;     // thirds of a 128th, so that triplet notes stay whole
  int value = -1;  // the measure value in force; -1 until a measure with notes has been closed
  int k = 0;

  for (int p = 0; p < m_noteLen; ++p) {
    const char c = m_noteText[p];
    const int d = SymbolIndex(c, kDurationSet);
    const char next = m_noteText[p + 1];
    if (d != 0 && (SymbolIndex(next, kNoteLetterSet) != 0 || next == '?')) {
      int length = kScanDurations[d] * (m_triplet == 1 ? 2 : 3);
      if (m_noteText[p + 2] == '.') length = length * 3 / 2;
      sum += length;
    } else if (c == '(') {
      // "(" ... "3" is a triplet; a group that meets ")" first is a slur.
      const int q = m_tables->at[p + 1].groupEnd;
      if (q < m_noteLen && m_noteText[q] == '3') m_triplet = 1;
    } else if (c == '3') {
      m_triplet = 0;
    } else if (SymbolIndex(c, kBarSet) != 0 || IsMark(c)) {
      // In long cycles "/" only divides the cycle.
      if (c == '/' && m_meterNum >= 16) continue;

      bool closes = true;
      if (IsMark(c)) {
        // A mark ends a measure only where a bar line follows it, past the "@" of the text's end.
        int q = p + 1;
        while (q < m_noteLen && m_noteText[q] == '@') ++q;
        closes = q < m_noteLen && SymbolIndex(m_noteText[q], kBarSet) != 0 &&
                 !(m_noteText[q] == '/' && m_meterNum > 16);
      }
      if (closes) {
        if (sum > 0) value = sum / 3;
        if (m_usul1 < 0) {
          m_usul1 = value;
        } else if (value != m_usul1) {
          if (m_usul2 < 0) {
            m_usul2 = value;
          } else if (value != m_usul2) {
            // A third distinct value: the piece changes its usul more than once.
            m_usul1 = -1;
            m_barCount = k;
            IndexBars();
            return;
          }
        }
      }
      // Symbols past the table's end still measure, but get no entry.
      if (k < kMaxBars) {
        m_barPos[k] = p;
        m_barUsul[k] = value == m_usul1 ? 1 : 2;
        m_barValue[k] = value;
        ++k;
      }
      sum = 0;
    }
  }
  m_barCount = k;
  IndexBars();
}

int CNuvDlg::ErrorLocation(int which) {
  if (which == 0) return m_barCount > 0 ? m_barPos[m_barCount - 1] : 0;
  for (int i = 0; i < m_barCount; ++i)
    if (m_barUsul[i] == which) return i;
  return m_barCount;
}
