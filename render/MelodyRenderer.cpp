// The Play command: one walk over the note text in playing order that renders every note and rest
// for both instruments, a kudüm cycle at every bar line, and then writes and plays the MIDI file.
#include <array>
#include <climits>
#include <cstdint>

#include "app/NuvDlg.h"
#include "platform/Format.h"
#include "score/Pitch.h"
#include "score/Symbols.h"

int s_usulSection = 0;

namespace {

constexpr const char* kPlayCaption = "Nuv: Nota nuv";
constexpr const char* kKudumCaption = "Nota: Nuv";
constexpr const char* kTooBig = "Nota cok büyük.\n";
constexpr const char* kKudumFull = "Kudüm bellege sigmiyor.\n";

// Units of 1/64 whole note per duration digit, by its position in kDurationSymbols.
constexpr int kDurationUnits[9] = {0, 64, 32, 0, 16, 2, 1, 4, 8};

// The melody stops short of the buffers' end: 100 bytes before it after a rest, 10 after a note;
// a kudüm bar is begun only up to 10 bytes before it.
constexpr int kRestLimit = kTrackBufSize - 100;
constexpr int kNoteLimit = kTrackBufSize - 10;
constexpr int kKudumLimit = kTrackBufSize - 10;

// A duration unit never goes below one tick, and never so high that the longest stroke of a bar
// (a six-beat stroke at a denominator of 1: 384 units) would need a delta beyond what a file holds.
constexpr int kMaxUnitTicks = 0x0FFFFFFF / 384;

// Steps of the walk per character of the text, at most: far more than any real walk takes, with
// every repeat and jump played out. A text that would still be walking after this goes round for ever.
constexpr long long kWalkStepsPerCharacter = 64;
constexpr const char* kEndless = "Notada tekrarlar bitmiyor.\n";

bool IsDuration(char c) { return SymbolIndex(c, kDurationSet) != 0; }
bool IsNoteLetter(char c) { return SymbolIndex(c, kNoteLetterSet) != 0; }

}  // namespace

void CNuvDlg::OnPlay() {
  if (!m_fileLoaded) return;
  UpdateData(TRUE);  // the walk goes on with whatever the exchange left, also after a failure

  PlayWalk walk;
  walk.ahengShift = m_cmbAheng.GetCurSel() + 9;
  walk.sel1 = m_cmbInstrument1.GetCurSel();
  walk.sel2 = m_cmbInstrument2.GetCurSel();

  m_codaPos = m_toCodaPos = m_segnoRepeatStart = m_dsReturnPos = m_segnoPos = m_voltaLevel = -1;
  m_repeatStart = 0;
  m_graceUnits = 0;
  m_triplet = 0;
  m_legato = 0;
  m_kudumDone = 1;
  m_unitTicks = 15;
  m_kudumPos2 = 0;
  s_usulSection = 0;
  m_timeline.Clear();

  // Where the walk goes depends on the text and on these values alone; the notes it writes change
  // none of them. So a walk that jumps back to where it was, with all of them as they were then,
  // goes round for ever. Each jump back is compared with one state kept, renewed after 1, 2, 4, ...
  // jumps back (Brent's way), which finds such a round within a few turns of it.
  using JumpState = std::array<int, 16>;
  const auto jumpState = [&] {
    return JumpState{walk.pos,          m_repeatStart,      m_voltaLevel,     m_voltaStart[0],
                     m_voltaStart[1],   m_voltaResume[0],   m_voltaResume[1], m_voltaKind[0],
                     m_voltaKind[1],    m_segnoPos,         m_segnoRepeatStart, m_dsReturnPos,
                     m_toCodaPos,       m_codaPos,          walk.savedRepeatStart, s_usulSection};
  };
  JumpState kept{};
  bool haveKept = false;
  long long keptFor = 0, renewAfter = 1;

  const long long maxSteps = kWalkStepsPerCharacter * (m_noteLen + 1);
  WalkStep step = WalkStep::Go;
  while (step == WalkStep::Go && walk.pos < m_noteLen) {
    if (++walk.steps > maxSteps) {
      step = StopWith(kEndless, kPlayCaption);
      break;
    }
    const int before = walk.pos;
    const char c = m_noteText[walk.pos];
    const unsigned char byte = static_cast<unsigned char>(c);
    if (IsDuration(c) || c == '0') {
      step = PlayNote(walk);
    } else if (SymbolIndex(c, kAccidentalSet)) {
      step = PlayAccidental(walk);
    } else if (SymbolIndex(c, kBarSet)) {
      step = PlayBarSymbol(walk);
    } else if (c == '[') {
      step = PlayVoltaOpen(walk);
    } else if (c == ']') {
      step = PlayVoltaClose(walk);
    } else if (byte == kSegnoMark) {
      step = PlaySegno(walk);
    } else if (byte == kToCodaMark) {
      step = PlayToCoda(walk);
    } else if (c == '(') {
      ++walk.pos;
      if (At(m_tables->at[walk.pos].groupEnd) == '3') m_triplet = 1;  // the first ")" or "3" from here
      m_legato = 1;
    } else if (c == ')' || c == '3') {
      if (c == '3') m_triplet = 0;
      ++walk.pos;
      m_legato = 0;
    } else {
      ++walk.pos;
    }
    if (step == WalkStep::Go && walk.pos < before) {
      const JumpState state = jumpState();
      if (haveKept && state == kept) {
        step = StopWith(kEndless, kPlayCaption);
        break;
      }
      if (!haveKept || keptFor == renewAfter) {
        kept = state;
        haveKept = true;
        keptFor = 0;
        renewAfter *= 2;
      }
      ++keptFor;
    }
  }
  if (step != WalkStep::Stop) FinishRendering(walk);
}

CNuvDlg::WalkStep CNuvDlg::StopWith(const char* text, const char* caption) {
  MessageBox(text, caption, MB_ICONERROR);
  return WalkStep::Stop;
}

// A fault of the note text is told once where it stands, however often repeats and jumps come back
// to it, and only the first ten of them; the walk goes on past each fault, told or not.
bool CNuvDlg::TellsFault(PlayWalk& walk, int pos) {
  if (walk.faultsTold >= PlayWalk::kMaxFaultsTold) return false;
  for (int i = 0; i < walk.faultsTold; ++i)
    if (walk.faultAt[i] == pos) return false;
  walk.faultAt[walk.faultsTold++] = pos;
  return true;
}

// A note, a rest or a grace note: a duration digit (or '0' for a grace note) and a letter or '?'.
CNuvDlg::WalkStep CNuvDlg::PlayNote(PlayWalk& walk) {
  const int t = m_noteText[walk.pos] == '0' ? 0 : SymbolIndex(m_noteText[walk.pos], kDurationSet);
  ++walk.pos;

  if (t >= 1 && At(walk.pos) == '?') {
    ++walk.pos;
    if (walk.newBar) {
      if (!SwitchUsulSection(walk.pos)) return WalkStep::Stop;
      walk.newBar = 0;
    }
    NotePlayed(walk, m_unitTicks * kDurationUnits[t]);
    walk.melodyPos = WriteNotePair(m_unitTicks * kDurationUnits[t], 0, 0, 0, walk.melodyPos);
    if (walk.melodyPos < 0 || walk.melodyPos > kRestLimit) return StopWith(kTooBig, kPlayCaption);
    return WalkStep::Go;
  }

  const int w = SymbolIndex(At(walk.pos), kNoteLetterSet);
  if (w == 0) {
    if (TellsFault(walk, walk.pos - 1)) MessageBox("Nota dosyasi hatali.\n", kPlayCaption, MB_ICONERROR);
    return WalkStep::Go;
  }
  ++walk.pos;
  if (walk.newBar) {
    if (!SwitchUsulSection(walk.pos)) return WalkStep::Stop;
    walk.newBar = 0;
  }

  int ticks;
  if (t == 0) {
    // A grace note takes one unit before a short note (digits 5 to 8), two before a longer one. The
    // search for that note starts at the second character after the grace note's letter.
    // Where the search ends is in the look-ahead table; with no such note, at the text's last character.
    int e = 0;
    if (walk.pos + 1 < m_noteLen) {
      const int found = m_tables->at[walk.pos + 1].noteAhead;
      e = SymbolIndex(m_noteText[found < m_noteLen ? found : m_noteLen - 1], kDurationSet);
    }
    m_graceUnits = e >= 5 ? 1 : 2;
    ticks = m_graceUnits * m_unitTicks;
  } else {
    ticks = m_unitTicks * kDurationUnits[t];
    if (At(walk.pos) == '.') {
      ++walk.pos;
      ticks = ticks * 3 / 2;
    }
    if (m_triplet == 1) ticks = ticks * 2 / 3;
    if (m_graceUnits > 0) {
      // The grace note's ticks come off the main note, so both last the written length.
      ticks -= m_graceUnits * m_unitTicks;
      m_graceUnits = -m_graceUnits;
    }
  }

  int a = m_curAlter[w % 7];
  if (a < 0 || a > 8) a = 0;  // a key signature code that names no accidental alters nothing
  int key = kLetterPitch[w] + kAccidentalSemitones[a];
  const int bend = kPitchClassBend[key % 12] + kAccidentalBend[a];
  key += walk.ahengShift;
  const int key0 = walk.sel1 == 0 || walk.sel1 == 6 ? key - 12 : key;  // the "(pes)" entries
  const int key1 = walk.sel2 == 1 || walk.sel2 == 6 ? key - 12 : key;

  NotePlayed(walk, ticks);
  walk.melodyPos = WriteNotePair(ticks, key0, key1, bend, walk.melodyPos);
  if (walk.melodyPos < 0 || walk.melodyPos > kNoteLimit) return StopWith(kTooBig, kPlayCaption);
  return WalkStep::Go;
}

// A note or rest of `ticks` goes into the timeline: the first one after a bar's kudüm cycle (or the
// first of all) opens the next bar as it is played.
void CNuvDlg::NotePlayed(PlayWalk& walk, int ticks) {
  if (m_kudumDone) m_timeline.OpenBar(walk.melodyTick);
  // The second metronome can make units long enough for the sum to leave an int: it stays at the end.
  if (ticks > 0) walk.melodyTick = ticks > INT_MAX - walk.melodyTick ? INT_MAX : walk.melodyTick + ticks;
}

// An accidental holds for its note step, in every octave, until the next bar symbol. It must stand
// right before a note, or before a group whose first note it alters.
CNuvDlg::WalkStep CNuvDlg::PlayAccidental(PlayWalk& walk) {
  const int accidentalPos = walk.pos;
  const int v = SymbolIndex(m_noteText[walk.pos], kAccidentalSet);
  ++walk.pos;
  const int p = walk.pos;
  int w = 0;
  if (IsDuration(At(p)) || At(p) == '0')
    w = SymbolIndex(At(p + 1), kNoteLetterSet);
  else if (At(p) == '(' && IsDuration(At(p + 1)))
    w = SymbolIndex(At(p + 2), kNoteLetterSet);
  if (w != 0) {
    m_curAlter[w % 7] = v;
    return WalkStep::Go;
  }
  if (TellsFault(walk, accidentalPos)) {
    char text[kWsprintfMax];
    wsprintf(text, "Notada hata: Arizayi perde izlemiyor.\n(Bkz.: %d. ölcü)", BarNumberAt(accidentalPos));
    MessageBox(text, kPlayCaption, MB_ICONERROR);
  }
  return WalkStep::Go;
}

// A bar symbol: the accidentals fall back to the key signature, the bar just closed gets its kudüm
// cycle, and '{', '}' and '!' then steer the walk.
CNuvDlg::WalkStep CNuvDlg::PlayBarSymbol(PlayWalk& walk) {
  const int b = walk.pos;
  const char symbol = m_noteText[b];
  walk.pos = b + 1;
  walk.newBar = 1;
  for (int i = 0; i < 8; ++i) m_curAlter[i] = m_keySig[i];

  // In long cycles '/' only divides the cycle.
  if (!(m_meterNum >= 16 && symbol == '/')) {
    const WalkStep kudum = PlayKudumBar(walk, b, true);
    if (kudum != WalkStep::Go) return kudum;
  }
  return PlayRepeatSign(walk, symbol);
}

// The kudüm cycle of the bar that ends at textPos, once per bar: a bar symbol right after another
// one, or before the first note, renders nothing.
CNuvDlg::WalkStep CNuvDlg::PlayKudumBar(PlayWalk& walk, int textPos, bool testRoom) {
  if (testRoom && walk.kudumPos > kKudumLimit) return StopWith(kKudumFull, kKudumCaption);
  if (m_kudumDone) return WalkStep::Go;
  const int kudumPos = RenderKudumBar(textPos, walk.kudumPos);
  if (kudumPos < 0) return StopWith(kKudumFull, kKudumCaption);
  walk.kudumPos = kudumPos;
  m_kudumDone = 1;
  return WalkStep::Go;
}

// Sets the ticks of a duration unit for the usul of the bar that holds pos: 15 in the first usul's
// bars, scaled by the two metronomes in the second's.
bool CNuvDlg::SwitchUsulSection(int pos) {
  const int bar = BarEntryAt(pos);  // the bar line that closes the bar holding pos
  const int u = bar < m_barCount ? m_barUsul[bar] : 0;
  if (u == 1 && s_usulSection != 1) m_unitTicks = 15;
  if (u == 2 && s_usulSection != 2) {
    UpdateData(TRUE);
    if (m_tempo2 == 0) {
      MessageBox("2. usûl icin 2. metronomu giriniz.\n", kPlayCaption, MB_ICONERROR);
      return false;
    }
    const std::uint64_t unitTicks = std::uint64_t{m_tempo1} * 15 / m_tempo2;
    m_unitTicks = unitTicks < 1 ? 1 : unitTicks > kMaxUnitTicks ? kMaxUnitTicks : static_cast<int>(unitTicks);
  }
  s_usulSection = u;
  return true;
}

// The number, from 1, of the bar that holds pos: bar symbols after at least one note or rest.
int CNuvDlg::BarNumberAt(int pos) {
  int bar = 1;
  bool noted = false;
  for (int i = 0; i < pos && i < m_noteLen; ++i) {
    const char c = m_noteText[i];
    if (IsNoteLetter(c) || c == '?') {
      noted = true;
    } else if (noted && SymbolIndex(c, kBarSet)) {
      ++bar;
      noted = false;
    }
  }
  return bar;
}

// A closing rest of a whole note on both melody tracks, the lengths, and the file.
void CNuvDlg::FinishRendering(PlayWalk& walk) {
  walk.melodyPos = WriteNotePair(960, 0, 0, 0, walk.melodyPos);
  if (walk.melodyPos < 0) {
    StopWith(kTooBig, kPlayCaption);
    return;
  }
  m_melodyLen = walk.melodyPos;
  m_kudumLen = walk.kudumPos;
  m_kudumLen2 = m_kudumPos2;
  WriteMidiFile();
}
