// The engraving model built from the note text in one pass, in the text's own order. The symbols
// mean what they mean to the renderer: an accidental holds for its step in every octave until the
// next bar symbol, "(" opens a triplet when a "3" closes it before any ")", "/" only divides the
// bar in long usuls, and the first "«" is the segno, every later one a dal segno.
#include "engrave/Engraving.h"

#include <cstddef>

#include "score/Pitch.h"
#include "score/Symbols.h"
#include "score/UsulCatalogue.h"

namespace {

// 64ths of a whole note per duration digit, by its position in kDurationSymbols.
constexpr int kDigitUnits[9] = {0, 64, 32, 0, 16, 2, 1, 4, 8};
constexpr int kUnitLength = kWholeLength / 64;

bool IsNoteLetter(char c) { return SymbolIndex(c, kNoteLetterSet) != 0; }
bool IsDuration(char c) { return SymbolIndex(c, kDurationSet) != 0; }

// A stroke's length in sixteenths of a beat, by its duration character.
int StrokeSixteenths(char duration) {
  switch (duration) {
    case '\'': return 4;
    case '!': return 8;
    case '1': return 16;
    case '2': return 32;
    case '3': return 48;
    case '4': return 64;
    case '5': return 80;
    case '6': return 96;
    default: return 0;
  }
}

class Builder {
 public:
  Builder(const Score& score, Engraving& out) : m_note(score.note), m_bars(score.bars), m_out(out) {
    for (int i = 0; i < 7; ++i) m_curAlter[i] = m_out.keySig[i];
  }

  void Run() {
    const int length = m_note.length;
    int pos = 0;
    while (pos < length) pos = Step(pos);
    CloseGroup();
    if (!m_bar.notes.empty() || !m_bar.signs.empty() || m_bar.repeatStart) Push(BarEnd::Open, -1);
  }

 private:
  char At(int pos) const { return m_note.At(pos); }

  // Handles the symbol at pos; returns the position of the next one.
  int Step(int pos) {
    const char c = At(pos);
    const auto byte = static_cast<unsigned char>(c);
    if (IsDuration(c) || c == '0') return Note(pos);
    if (const int code = SymbolIndex(c, kAccidentalSet)) return Accidental(pos, code);
    if (SymbolIndex(c, kBarSet)) return Bar(pos, c);
    if (c == '[') return Ending(pos);
    if (c == ']') {
      AddClosingSign({SignKind::EndingStop, 0, pos, {}});
      return pos + 1;
    }
    if (byte == kSegnoMark) return Segno(pos);
    if (byte == kToCodaMark) return ToCoda(pos);
    if (c == '(') {
      CloseGroup();
      int end = pos + 1;
      while (end < m_note.length && At(end) != ')' && At(end) != '3') ++end;
      m_groupPending = true;
      m_groupTriplet = At(end) == '3';
      return pos + 1;
    }
    if (c == ')' || c == '3') {
      CloseGroup();
      return pos + 1;
    }
    return pos + 1;
  }

  int Note(int pos) {
    const char digit = At(pos);
    const int units = digit == '0' ? 0 : kDigitUnits[SymbolIndex(digit, kDurationSet)];
    EngravedNote note;
    note.textPos = pos;
    note.digit = digit;
    if (units > 0 && At(pos + 1) == '?') {
      // A rest is played as its digit says: no dot, no triplet.
      note.length = units * kUnitLength;
      Add(note);
      return pos + 2;
    }
    const int letter = SymbolIndex(At(pos + 1), kNoteLetterSet);
    if (letter == 0) {
      m_out.passedOver.push_back(pos);
      return pos + 1;
    }
    note.letter = letter;
    note.grace = units == 0;
    int next = pos + 2;
    if (!note.grace) {
      note.length = units * kUnitLength;
      if (At(next) == '.') {
        note.dot = true;
        note.length = note.length * 3 / 2;
        ++next;
      }
      if (m_groupOpen || m_groupPending) note.triplet = m_groupTriplet;
      if (note.triplet) note.length = note.length * 2 / 3;
    }
    note.accidental = m_pendingAccidental;
    m_pendingAccidental = 0;
    const int code = m_curAlter[letter % 7];
    note.alteration = code >= 0 && code <= 8 ? code : 0;
    if (m_groupPending) {
      m_groupPending = false;
      m_groupOpen = true;
      note.slurStart = true;
    }
    Add(note);
    if (m_groupOpen) m_groupLast = {static_cast<int>(m_out.bars.size()), static_cast<int>(m_bar.notes.size()) - 1};
    return next;
  }

  // An accidental right before a note, or before the "(" of a group and its first note, alters that
  // note's step; anywhere else it means nothing.
  int Accidental(int pos, int code) {
    const char next = At(pos + 1);
    int letter = 0;
    if ((IsDuration(next) || next == '0') && IsNoteLetter(At(pos + 2)))
      letter = SymbolIndex(At(pos + 2), kNoteLetterSet);
    else if (next == '(' && IsDuration(At(pos + 2)) && IsNoteLetter(At(pos + 3)))
      letter = SymbolIndex(At(pos + 3), kNoteLetterSet);
    if (letter == 0) {
      m_out.passedOver.push_back(pos);
      return pos + 1;
    }
    m_curAlter[letter % 7] = code;
    m_pendingAccidental = code;
    return pos + 1;
  }

  int Bar(int pos, char c) {
    if (c == '/' && m_out.meterNum >= 16) {
      if (!m_bar.notes.empty()) m_bar.signs.push_back({SignKind::Division, NoteCount(), pos, {}});
      ResetAlterations();
      return pos + 1;
    }
    if (m_bar.notes.empty()) {
      // A bar symbol right after another one, or at the start: one bar line with both meanings.
      if (c == '{') m_bar.repeatStart = true;
      if (!m_out.bars.empty() && m_out.bars.back().end == BarEnd::Single) {
        if (c == '}') m_out.bars.back().end = BarEnd::RepeatEnd;
        if (c == '!') m_out.bars.back().end = BarEnd::Fine;
      }
      ResetAlterations();
      return pos + 1;
    }
    const BarEnd end = c == '}' ? BarEnd::RepeatEnd : c == '!' ? BarEnd::Fine : BarEnd::Single;
    Push(end, pos);
    if (c == '{') m_bar.repeatStart = true;
    return pos + 1;
  }

  // "[" with its label up to the quote: the label is not music.
  int Ending(int pos) {
    int quote = pos + 1;
    while (quote < m_note.length && At(quote) != '"') ++quote;
    EngravedSign sign{SignKind::EndingStart, NoteCount(), pos, {}};
    for (int i = pos + 1; i < quote; ++i) sign.label += At(i);
    m_bar.signs.push_back(sign);
    return quote + 1;
  }

  int Segno(int pos) {
    if (!m_segnoSeen) {
      m_segnoSeen = true;
      m_bar.signs.push_back({SignKind::Segno, NoteCount(), pos, {}});
    } else {
      AddClosingSign({SignKind::DalSegno, 0, pos, {}});
      m_lastDalSegno = pos;
    }
    return pos + 1;
  }

  // The "»" that stands right behind a dal segno (past bar lines and "@") is where the coda
  // begins; every other one sends the dal segno pass there.
  int ToCoda(int pos) {
    bool coda = m_lastDalSegno >= 0;
    for (int i = m_lastDalSegno + 1; coda && i < pos; ++i) coda = At(i) == '@' || SymbolIndex(At(i), kBarSet) != 0;
    if (coda)
      m_bar.signs.push_back({SignKind::Coda, NoteCount(), pos, {}});
    else
      AddClosingSign({SignKind::ToCoda, 0, pos, {}});
    return pos + 1;
  }

  // A sign that ends what came before: in a bar that has no note yet, it belongs to the end of
  // the bar before.
  void AddClosingSign(EngravedSign sign) {
    if (m_bar.notes.empty() && !m_out.bars.empty()) {
      EngravedBar& previous = m_out.bars.back();
      sign.at = static_cast<int>(previous.notes.size());
      previous.signs.push_back(sign);
      return;
    }
    sign.at = NoteCount();
    m_bar.signs.push_back(sign);
  }

  int NoteCount() const { return static_cast<int>(m_bar.notes.size()); }

  void Add(const EngravedNote& note) {
    m_bar.notes.push_back(note);
    m_bar.length += note.length;
  }

  EngravedNote* GroupLast() {
    const auto [bar, note] = m_groupLast;
    if (note < 0) return nullptr;
    EngravedBar& in = bar < static_cast<int>(m_out.bars.size()) ? m_out.bars[static_cast<size_t>(bar)] : m_bar;
    return &in.notes[static_cast<size_t>(note)];
  }

  void CloseGroup() {
    if (m_groupOpen)
      if (EngravedNote* last = GroupLast()) last->slurEnd = true;
    m_groupOpen = m_groupPending = false;
    m_groupLast = {0, -1};
  }

  void ResetAlterations() {
    for (int i = 0; i < 7; ++i) m_curAlter[i] = m_out.keySig[i];
  }

  void Push(BarEnd end, int pos) {
    m_bar.end = end;
    m_bar.endPos = pos;
    const int entry = pos >= 0 ? BarAt(m_bars, pos) : -1;
    m_bar.usulSide = entry >= 0 ? m_bars.usul[entry] : 0;
    if (entry >= 0 && !m_bar.notes.empty())
      m_bar.usul = m_bar.usulSide == 1 ? m_out.settings.usul1 : m_bar.usulSide == 2 ? m_out.settings.usul2 : -1;
    m_out.bars.push_back(std::move(m_bar));
    m_bar = EngravedBar();
    ResetAlterations();
  }

  const NoteFile& m_note;
  const BarTable& m_bars;
  Engraving& m_out;
  EngravedBar m_bar;
  int m_curAlter[7] = {};
  int m_pendingAccidental = 0;
  bool m_groupPending = false, m_groupOpen = false, m_groupTriplet = false;
  std::pair<int, int> m_groupLast = {0, -1};  // bar and note index of the group's last note so far
  bool m_segnoSeen = false;
  int m_lastDalSegno = -1;
};

}  // namespace

Engraving BuildEngraving(const Score& score, const EngraveSettings& settings) {
  Engraving out;
  for (int i = 0; i < 7; ++i) {
    const int code = score.note.keySig[i];
    out.keySig[i] = code >= 0 && code <= 8 && code != 5 ? code : 0;
  }
  out.meterNum = score.note.meterNum;
  out.meterDen = score.note.meterDen;
  out.settings = settings;
  if (score.note.length > 0) Builder(score, out).Run();
  return out;
}

std::vector<EngravedStroke> StrokesOfBar(int usul, int meterDen, int barLength) {
  std::vector<EngravedStroke> strokes;
  if (usul < 0 || usul >= kUsulCount || meterDen <= 0) return strokes;
  const std::string_view pattern = UsulCatalogue[static_cast<size_t>(usul)].pattern;
  int left = barLength;
  for (size_t i = 0; i + 1 < pattern.size() && left > 0; i += 2) {
    int length = StrokeSixteenths(pattern[i + 1]) * kWholeLength / 16 / meterDen;
    if (length <= 0) continue;
    if (length > left) length = left;
    strokes.push_back({pattern[i], length, false});
    left -= length;
  }
  if (left > 0) strokes.push_back({'\0', left, true});
  return strokes;
}

int StrokeStrength(char letter) {
  switch (letter) {
    case 'g': return 3;
    case 'a':
    case 'z':
    case 'k': return 2;
    case 'b':
    case 'y':
    case 'h': return 1;
    default: return 0;
  }
}

bool StrokeLow(char letter) {
  return letter == 'a' || letter == 'b' || letter == 'c' || letter == 'k' || letter == 'h' || letter == 'g';
}

bool StrokeHigh(char letter) {
  return letter == 'x' || letter == 'y' || letter == 'z' || letter == 'k' || letter == 'h' || letter == 'g';
}

int AccidentalCommas(int code) {
  static constexpr int kCommas[9] = {0, 8, 5, 4, 1, 0, -1, -4, -5};
  return code >= 0 && code <= 8 ? kCommas[code] : 0;
}

int LetterStep(int letter) {
  static constexpr int kStepOfIndex[7] = {2, 3, 4, 5, 6, 0, 1};
  return kStepOfIndex[letter % 7];
}

int LetterOctave(int letter) { return letter >= 1 && letter <= 22 ? kLetterPitch[letter] / 12 : 4; }

std::vector<NoteValue> NoteValuesOf(int length) {
  std::vector<NoteValue> values;
  for (int log = 0; log <= 7 && length > 0; ++log) {
    const int plain = kWholeLength >> log;
    if (plain % 2 == 0 && length >= plain + plain / 2) {
      values.push_back({log, true});
      length -= plain + plain / 2;
    } else if (length >= plain) {
      values.push_back({log, false});
      length -= plain;
    }
  }
  if (length != 0) values.clear();
  return values;
}

bool TimeSignatureOf(int length, int den, int& num, int& outDen) {
  for (int d = den > 0 ? den : 4; d <= 64; d *= 2)
    if (length * d % kWholeLength == 0) {
      num = length * d / kWholeLength;
      outDen = d;
      return num > 0;
    }
  return false;
}
