// The Play command's walk: one pass over the note text in playing order that renders every note and
// rest for both instruments and a kudüm cycle at every bar line, for the MIDI file writer.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "Walk.h"
#include "score/Notation.h"
#include "score/Pitch.h"
#include "score/Symbols.h"
#include "score/UsulIdentifier.h"

// A bar symbol brings back the key signature's accidentals in one copy.
static_assert(sizeof Articulation::curAlter == sizeof NoteFile::keySig);

namespace {

// Duration units (1/64 of a whole note) of a duration digit, by its position in kDurationSymbols.
constexpr int DurationUnits(int digit) { return kDurationLengths[digit] / 2; }

// The melody stops short of the buffers' end: 100 bytes before it after a rest, 10 after a note;
// a kudüm bar is begun only up to 10 bytes before it.
constexpr int kRestLimit = kTrackBufSize - 100;
constexpr int kNoteLimit = kTrackBufSize - 10;
constexpr int kKudumLimit = kTrackBufSize - 10;

// Steps of the walk per character of the text, at most: far more than any real walk takes, with
// every repeat and jump played out. A text that would still be walking after this goes round for ever.
constexpr long long kWalkStepsPerCharacter = 64;

// The key and bend units of every note letter under every accidental, and the letter's note step,
// worked out when compiling: a note takes them in one look-up instead of five and two divisions.
constexpr std::array<std::array<WrittenPitch, kAccidentalCodes>, kLetterCount> kNotePitches = [] {
  std::array<std::array<WrittenPitch, kAccidentalCodes>, kLetterCount> pitches{};
  for (int letter = 1; letter < kLetterCount; ++letter)  // 0 is no letter
    for (int accidental = 0; accidental < kAccidentalCodes; ++accidental)
      pitches[letter][accidental] = PitchOfLetter(letter, accidental);
  return pitches;
}();
constexpr std::array<unsigned char, kLetterCount> kLetterSteps = [] {
  std::array<unsigned char, kLetterCount> steps{};
  for (int letter = 0; letter < kLetterCount; ++letter) steps[letter] = static_cast<unsigned char>(letter % 7);
  return steps;
}();

constexpr bool IsDuration(char c) { return SymbolIndex(c, kDurationSet) != 0; }

// What the walk's step does with the character it is on, for every byte: one look-up and one jump
// instead of a test per kind of symbol, which text of many kinds mixed would each mispredict.
enum class StepKind : unsigned char {
  Pass,
  Note,
  Accidental,
  Bar,
  VoltaOpen,
  VoltaClose,
  Segno,
  ToCoda,
  GroupOpen,
  GroupClose,
  TripletClose
};
constexpr std::array<StepKind, 256> kStepKinds = [] {
  std::array<StepKind, 256> kinds{};
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    StepKind& kind = kinds[static_cast<size_t>(byte)];
    if (IsDuration(c) || c == '0')
      kind = StepKind::Note;
    else if (SymbolIndex(c, kAccidentalSet))
      kind = StepKind::Accidental;
    else if (SymbolIndex(c, kBarSet))
      kind = StepKind::Bar;
    else if (c == '[')
      kind = StepKind::VoltaOpen;
    else if (c == ']')
      kind = StepKind::VoltaClose;
    else if (byte == kSegnoMark)
      kind = StepKind::Segno;
    else if (byte == kToCodaMark)
      kind = StepKind::ToCoda;
    else if (c == '(')
      kind = StepKind::GroupOpen;
    else if (c == ')')
      kind = StepKind::GroupClose;
    else if (c == '3')
      kind = StepKind::TripletClose;
    else
      kind = StepKind::Pass;
  }
  return kinds;
}();

}  // namespace

PlayWalk::PlayWalk(Renderer& renderer, const Score& score, const PlayChoices& choices, RenderPort& port)
    : m_renderer(renderer),
      m_score(score),
      m_note(score.note),
      m_port(port),
      m_art(renderer.articulation),
      m_repeats(renderer.m_repeats),
      m_keyShift{choices.transposition + 12 * choices.octaves[0], choices.transposition + 12 * choices.octaves[1]} {
  for (int side = 0; side < 2; ++side) m_kudumUsul[side] = Renderer::KudumUsul(score, choices.kudum, side);
}

PlayWalk::Step PlayWalk::Run() {
  // The volta tables keep what the last walk left: each group's entries are set when it opens.
  m_repeats.codaPos = m_repeats.toCodaPos = m_repeats.segnoRepeatStart = m_repeats.dsReturnPos = -1;
  m_repeats.segnoPos = m_repeats.voltaLevel = -1;
  m_repeats.repeatStart = 0;
  m_art.graceUnits = 0;
  m_art.triplet = false;
  m_art.legato = false;
  m_art.kudumDone = true;
  m_art.unitTicks = kUnitTicks;
  m_renderer.tracks.kudumPos2 = 0;
  m_renderer.tracks.usulChanges.clear();
  m_renderer.m_usulSection = 0;
  m_renderer.m_timedUsul = 1;
  m_renderer.timeline.Clear(m_renderer.keepTimeline);

  // Counted down in a local, which the steps' calls leave alone.
  const long long stepBound = kWalkStepsPerCharacter * (m_note.length + 1);
  long long stepsLeft = stepBound;
  Step step = Step::Go;
  while (step == Step::Go && m_pos < m_note.length) {
    if (--stepsLeft < 0) {
      step = StopWith(RenderMessage::Endless);
      break;
    }
    const int before = m_pos;
    switch (kStepKinds[static_cast<unsigned char>(m_note.text[m_pos])]) {
      case StepKind::Note: step = PlayNote(); break;
      case StepKind::Accidental: step = PlayAccidental(); break;
      case StepKind::Bar: step = PlayBarSymbol(); break;
      case StepKind::VoltaOpen: step = PlayVoltaOpen(); break;
      case StepKind::VoltaClose: step = PlayVoltaClose(); break;
      case StepKind::Segno: step = PlaySegno(); break;
      case StepKind::ToCoda: step = PlayToCoda(); break;
      case StepKind::GroupOpen: step = PlayGroupOpen(); break;
      case StepKind::TripletClose: m_art.triplet = false; [[fallthrough]];
      case StepKind::GroupClose:
        ++m_pos;
        m_art.legato = false;
        break;
      case StepKind::Pass: ++m_pos; break;
    }
    if (step == Step::Go && m_pos < before && GoesRoundForEver()) step = StopWith(RenderMessage::Endless);
  }
  m_renderer.walkSteps = stepBound - std::max(stepsLeft, 0LL);
  return step == Step::Stop ? step : FinishRendering();
}

// The values the walk's way depends on besides the text, the place first.
PlayWalk::JumpState PlayWalk::CurrentJumpState() const {
  const RepeatState& r = m_repeats;
  return {m_pos,
          r.repeatStart,
          r.voltaLevel,
          r.voltaStart[0],
          r.voltaStart[1],
          r.voltaResume[0],
          r.voltaResume[1],
          static_cast<int>(r.voltaKind[0]),
          static_cast<int>(r.voltaKind[1]),
          r.segnoPos,
          r.segnoRepeatStart,
          r.dsReturnPos,
          r.toCodaPos,
          r.codaPos,
          m_savedRepeatStart,
          m_renderer.m_usulSection};
}

// Where the walk goes depends on the text and on the values of CurrentJumpState alone; the notes it
// writes change none of them. So a walk that jumps back to where it was, with all of them as they
// were then, goes round for ever. Each jump back is compared with one state kept, renewed after 1, 2, 4, ... jumps back
// (Brent's way), which finds such a round within a few turns of it.
bool PlayWalk::GoesRoundForEver() {
  // The place first: most jumps back land elsewhere than the one kept.
  if (m_haveKept && m_pos == m_kept[0] && CurrentJumpState() == m_kept) return true;
  if (!m_haveKept || m_keptFor == m_renewAfter) {
    m_kept = CurrentJumpState();
    m_haveKept = true;
    m_keptFor = 0;
    m_renewAfter *= 2;
  }
  ++m_keptFor;
  return false;
}

// "(" opens a legato group, and a triplet when a "3" comes before its ")".
PlayWalk::Step PlayWalk::PlayGroupOpen() {
  ++m_pos;
  if (At(AheadFrom(m_score.bars, m_pos, Ahead::GroupEnd)) == '3')
    m_art.triplet = true;  // the first ")" or "3" from here
  m_art.legato = true;
  return Step::Go;
}

PlayWalk::Step PlayWalk::StopWith(RenderMessage message) {
  m_port.ShowRenderMessage(message, 0);
  return Step::Stop;
}

// A fault of the note text is told once where it stands, however often repeats and jumps come back
// to it, and only the first ten of them; the walk goes on past each fault, told or not.
bool PlayWalk::TellsFault(int pos) {
  if (m_faultsTold >= kMaxFaultsTold) return false;
  for (int i = 0; i < m_faultsTold; ++i)
    if (m_faultAt[i] == pos) return false;
  m_faultAt[m_faultsTold++] = pos;
  return true;
}

// A grace note takes one unit before a short note (digits 5 to 8), two before a longer one. The
// search for that note starts at the second character after the grace note's letter; where it ends
// is in the look-ahead table, and with no such note, at the text's last character.
int PlayWalk::GraceUnits() const {
  int digit = 0;
  if (m_pos + 1 < m_note.length) {
    const int found = AheadFrom(m_score.bars, m_pos + 1, Ahead::NoteAhead);
    digit = SymbolIndex(m_note.text[found < m_note.length ? found : m_note.length - 1], kDurationSet);
  }
  return digit >= 5 ? 1 : 2;
}

// A note, a rest or a grace note: a duration digit (or '0' for a grace note) and a letter or '?'.
PlayWalk::Step PlayWalk::PlayNote() {
  const int written = m_pos;
  const int digit = m_note.text[m_pos] == '0' ? 0 : SymbolIndex(m_note.text[m_pos], kDurationSet);
  ++m_pos;
  if (digit >= 1 && At(m_pos) == '?') return PlayRest(digit);

  const int letter = SymbolIndex(At(m_pos), kNoteLetterSet);
  if (letter == 0) {
    if (TellsFault(m_pos - 1)) m_port.ShowRenderMessage(RenderMessage::NoteFault, 0);
    return Step::Go;
  }
  ++m_pos;
  if (!OpenBar()) return Step::Stop;

  int ticks;
  if (digit == 0) {
    m_art.graceUnits = GraceUnits();
    ticks = m_art.graceUnits * m_art.unitTicks;
  } else {
    ticks = NoteTicks(digit);
  }

  int accidental = m_art.curAlter[kLetterSteps[letter]];
  // A key signature code that names no accidental alters nothing.
  if (accidental < 0 || accidental >= kAccidentalCodes) accidental = 0;
  const WrittenPitch pitch = kNotePitches[letter][accidental];
  const int bend = pitch.bend;
  const int key0 = pitch.key + m_keyShift[0];
  const int key1 = pitch.key + m_keyShift[1];

  NotePlayed(ticks, written);
  m_melodyPos = m_renderer.WriteNotePair(ticks, key0, key1, bend, m_melodyPos);
  if (m_melodyPos < 0 || m_melodyPos > kNoteLimit) return StopWith(RenderMessage::TooBig);
  return Step::Go;
}

// A rest: a duration digit and '?', which m_pos is on.
PlayWalk::Step PlayWalk::PlayRest(int digit) {
  ++m_pos;
  if (!OpenBar()) return Step::Stop;
  NotePlayed(m_art.unitTicks * DurationUnits(digit), m_pos - 2);
  m_melodyPos = m_renderer.WriteNotePair(m_art.unitTicks * DurationUnits(digit), 0, 0, 0, m_melodyPos);
  if (m_melodyPos < 0 || m_melodyPos > kRestLimit) return StopWith(RenderMessage::TooBig);
  return Step::Go;
}

// A note or rest of `ticks` goes into the timeline: the first one after a bar's kudüm cycle (or the
// first of all) opens the next bar as it is played.
void PlayWalk::NotePlayed(int ticks, int textPos) {
  if (m_art.kudumDone) m_renderer.timeline.OpenBar(m_melodyTick, textPos);
  // A note of buffer 0 takes its ticks, or none below 0, in its deltas: this is their sum. (It
  // stays far below INT_MAX, as a note takes 12 bytes at least and 1440 ticks at most.)
  if (ticks > 0) m_melodyTick = ticks > INT_MAX - m_melodyTick ? INT_MAX : m_melodyTick + ticks;
}

// The first note or rest of a bar brings in the bar's usul (OpenBar), before it is written: a change
// of metronome is kept at the tick the note starts; false when the usul cannot be timed.
bool PlayWalk::OpenNewBar() {
  if (!m_renderer.SwitchUsulSection(m_score, m_pos, m_melodyTick, m_port, m_secondAsked)) return false;
  m_newBar = false;
  return true;
}

// The ticks of a note of the duration digit, with its dot (which m_pos passes) and its triplet; a
// grace note just before takes its ticks off the note, so that both last the written length.
int PlayWalk::NoteTicks(int digit) {
  int ticks = m_art.unitTicks * DurationUnits(digit);
  if (At(m_pos) == '.') {
    ++m_pos;
    ticks = ticks * 3 / 2;
  }
  if (m_art.triplet) ticks = ticks * 2 / 3;
  if (m_art.graceUnits > 0) {
    ticks -= m_art.graceUnits * m_art.unitTicks;
    m_art.graceUnits = -m_art.graceUnits;
  }
  return ticks;
}

// An accidental holds for its note step, in every octave, until the next bar symbol. It must stand
// right before a note, or before a group whose first note it alters.
PlayWalk::Step PlayWalk::PlayAccidental() {
  const int accidentalPos = m_pos;
  const int accidental = SymbolIndex(m_note.text[m_pos], kAccidentalSet);
  const int pos = ++m_pos;
  int letter = 0;
  if (IsDuration(At(pos)) || At(pos) == '0')
    letter = SymbolIndex(At(pos + 1), kNoteLetterSet);
  else if (At(pos) == '(' && IsDuration(At(pos + 1)))
    letter = SymbolIndex(At(pos + 2), kNoteLetterSet);
  if (letter != 0) {
    m_art.curAlter[letter % 7] = accidental;
    return Step::Go;
  }
  if (TellsFault(accidentalPos))
    m_port.ShowRenderMessage(RenderMessage::AccidentalFault, BarNumberAt(m_note, accidentalPos));
  return Step::Go;
}

// A bar symbol: the accidentals fall back to the key signature, the bar just closed gets its kudüm
// cycle, and '{', '}' and '!' then steer the walk.
PlayWalk::Step PlayWalk::PlayBarSymbol() {
  const int barPos = m_pos;
  const char symbol = m_note.text[barPos];
  m_pos = barPos + 1;
  m_newBar = true;
  std::memcpy(m_art.curAlter, m_note.keySig, sizeof m_art.curAlter);

  if (!OnlyDividesCycle(symbol, m_note.meterNum)) {
    const Step kudum = PlayKudumBar(barPos, true);
    if (kudum != Step::Go) return kudum;
  }
  // '|' and '/' steer nothing.
  return IsBarLine(symbol, BarLine::Single) || IsBarLine(symbol, BarLine::Divider) ? Step::Go : PlayRepeatSign(symbol);
}

// The kudüm cycle of the bar that ends at textPos, once per bar: a bar symbol right after another
// one, or before the first note, renders nothing.
PlayWalk::Step PlayWalk::PlayKudumBar(int textPos, bool testRoom) {
  if (testRoom && m_kudumPos > kKudumLimit) return StopWith(RenderMessage::KudumFull);
  return m_art.kudumDone ? Step::Go : PlayKudumCycle(textPos);
}

PlayWalk::Step PlayWalk::PlayKudumCycle(int textPos) {
  const int bar = BarAt(m_score.bars, textPos);
  if (bar >= 0) {
    const int side = m_score.bars.usul[bar] != 1;
    const int kudumPos =
        m_renderer.RenderKudumCycle(side, m_kudumUsul[side], UsulDenominator(m_note, side + 1), m_kudumPos);
    if (kudumPos < 0) return StopWith(RenderMessage::KudumFull);
    m_kudumPos = kudumPos;
  }
  m_art.kudumDone = true;
  return Step::Go;
}

// A closing rest of a whole note on both melody tracks, and the lengths.
PlayWalk::Step PlayWalk::FinishRendering() {
  m_renderer.timeline.SetEndTick(m_melodyTick);
  m_melodyPos = m_renderer.WriteNotePair(960, 0, 0, 0, m_melodyPos);
  if (m_melodyPos < 0) return StopWith(RenderMessage::TooBig);
  TrackBuffers& tracks = m_renderer.tracks;
  tracks.melodyLen = m_melodyPos;
  tracks.kudumLen = m_kudumPos;
  tracks.kudumLen2 = tracks.kudumPos2;
  return Step::Finish;
}
