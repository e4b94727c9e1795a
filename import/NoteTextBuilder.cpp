// The note-text builder. Durations are worked in 192ths of a whole note, the finest step that sums
// of Nuv's symbols and triplets reach; each measure keeps its exact length, values between the steps
// move to the 1/64 grid, and a value no symbol holds becomes several symbols under a slur.
#include "import/NoteTextBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>

#include "import/ReadSteps.h"
#include "score/Pitch.h"
#include "score/Symbols.h"

namespace {

constexpr Duration kStep = kWhole / 192;  // one 192th
constexpr int kNoteLetterCount = 22;
// A spelling on the source's own letter is kept when it sounds at most this much farther than the
// nearest: E with '$' for a written F a quarter tone sharp would be nearer by a few cents, but
// reads as another note.
constexpr double kSpellingTolerance = 10;
// Nuv's letters sound an octave below the written pitch of the scores it is given: a written A4
// is its "L".
constexpr double kWrittenOffset = 1200;

// A duration symbol: its digit, the dot, and its length in 192ths.
struct Symbol {
  char digit;
  bool dot;
  int length;
};
// Longest first. Plain values, dotted ones except the dotted 64th, whose ticks do not divide.
constexpr Symbol kPlainSymbols[] = {{'1', true, 288}, {'1', false, 192}, {'2', true, 144}, {'2', false, 96},
                                    {'4', true, 72},  {'4', false, 48},  {'8', true, 36},  {'8', false, 24},
                                    {'7', true, 18},  {'7', false, 12},  {'5', true, 9},   {'5', false, 6},
                                    {'6', false, 3}};
// Rests: the renderer plays a rest's digit as it stands, without dot or triplet.
constexpr Symbol kRestSymbols[] = {{'1', false, 192}, {'2', false, 96}, {'4', false, 48}, {'8', false, 24},
                                   {'7', false, 12},  {'5', false, 6},  {'6', false, 3}};
// Inside "(" … "3" every value is two thirds of the digit's.
constexpr Symbol kTripletSymbols[] = {{'1', false, 128}, {'2', false, 64}, {'4', false, 32}, {'8', false, 16},
                                      {'7', false, 8},   {'5', false, 4},  {'6', false, 2}};

// Index of a note step (0 C .. 6 B) among the seven of the key signature: that of kNoteLetters
// modulo 7, where E is 0.
constexpr int StepIndex(int step) { return (step + 5) % 7; }
// The written step (0 C .. 6 B) of a letter.
int LetterStep(int letter) {
  static constexpr int kStepOfIndex[7] = {2, 3, 4, 5, 6, 0, 1};
  return kStepOfIndex[letter % 7];
}

struct Candidate {
  double cents;
  int letter;
  int accidental;
};

// Every letter with no accidental and with each of the seven that alter, by pitch; '=' sounds as
// none.
const std::vector<Candidate>& Candidates() {
  static const std::vector<Candidate> candidates = [] {
    std::vector<Candidate> all;
    for (int letter = 1; letter <= kNoteLetterCount; ++letter)
      for (int accidental : {0, 1, 2, 3, 4, 6, 7, 8})
        all.push_back({PlayedCents(letter, accidental), letter, accidental});
    std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) { return a.cents < b.cents; });
    return all;
  }();
  return candidates;
}

// What a note or rest of a measure becomes before it is written.
struct Event {
  bool rest = false;
  SpelledPitch pitch;
  int length = 0;  // 192ths
  bool tiedToNext = false;
  bool hasGrace = false;
  SpelledPitch grace;
};

// A written symbol: one note or rest, or a part of one.
struct Part {
  Symbol symbol;
  bool triplet;
};

// Lengths no single symbol holds, as symbols: longest first, and every length of two 192ths or more
// can be written (as plain values and triplet values together).
std::vector<Part> PartsOf(int length, bool rest) {
  std::vector<Part> parts;
  if (rest) {
    for (const Symbol& s : kRestSymbols)
      while (length >= s.length) parts.push_back({s, false}), length -= s.length;
    return parts;
  }
  for (const Symbol& s : kPlainSymbols)
    if (s.length == length) return {{s, false}};
  for (const Symbol& s : kTripletSymbols)
    if (s.length == length) return {{s, true}};
  // The longest symbol that leaves no single 192th behind; plain before triplet at equal length.
  const auto longest = [](const auto& symbols, int left) -> const Symbol* {
    for (const Symbol& s : symbols)
      if (s.length <= left && left - s.length != 1) return &s;
    return nullptr;
  };
  while (length > 1) {
    const Symbol* plain = longest(kPlainSymbols, length);
    const Symbol* triplet = longest(kTripletSymbols, length);
    const bool useTriplet = triplet && (!plain || triplet->length > plain->length);
    const Symbol& s = useTriplet ? *triplet : *plain;
    parts.push_back({s, useTriplet});
    length -= s.length;
  }
  return parts;
}

// Writes events as note text, keeping the open groups and the accidentals in force.
class TextWriter {
 public:
  explicit TextWriter(const int (&keySig)[kNoteSteps]) : m_keySig(keySig) { ResetAccidentals(); }

  void Write(const Event& event, Approximations& approximations) {
    if (event.rest) {
      CloseTriplet();
      CloseSlur();
      for (const Part& part : PartsOf(event.length, true)) {
        m_text += part.symbol.digit;
        m_text += '?';
      }
      return;
    }
    const std::vector<Part> parts = PartsOf(event.length, false);
    if (parts.size() > 1) ++approximations.notesSplit;
    for (size_t i = 0; i < parts.size(); ++i) {
      const bool continues = i + 1 < parts.size() || event.tiedToNext;
      if (parts[i].triplet) {
        CloseSlur();
        if (!m_triplet) m_text += '(', m_triplet = true;
      } else {
        CloseTriplet();
        if (!m_slur && continues) m_text += '(', m_slur = true;
      }
      if (i == 0 && event.hasGrace) {
        Accidental(event.grace);
        m_text += '0';
        m_text += kNoteLetters[event.grace.letter - 1];
      }
      Accidental(event.pitch);
      m_text += parts[i].symbol.digit;
      m_text += kNoteLetters[event.pitch.letter - 1];
      if (parts[i].symbol.dot) m_text += '.';
      if (!parts[i].triplet && m_slur && !continues) CloseSlur();
    }
  }

  // The end of a measure: a triplet group closes; a slur may go on across the bar line.
  void EndMeasure() {
    CloseTriplet();
    ResetAccidentals();
  }
  void EndPiece() {
    CloseTriplet();
    CloseSlur();
  }
  void Put(char c) { m_text += c; }
  void Put(const std::string& s) { m_text += s; }
  std::string& Text() { return m_text; }

 private:
  void CloseTriplet() {
    if (m_triplet) m_text += '3', m_triplet = false;
  }
  void CloseSlur() {
    if (m_slur) m_text += ')', m_slur = false;
  }
  void ResetAccidentals() {
    for (int i = 0; i < 7; ++i) m_inForce[i] = m_keySig[i] == 5 ? 0 : m_keySig[i];
  }
  // An accidental only where the key signature and the bar's earlier ones do not give the pitch:
  // one holds for its step in every octave until the bar line.
  void Accidental(const SpelledPitch& pitch) {
    int& inForce = m_inForce[pitch.letter % 7];
    if (inForce == pitch.accidental) return;
    m_text += pitch.accidental == 0 ? '=' : kAccidentals[pitch.accidental - 1];
    inForce = pitch.accidental;
  }

  const int (&m_keySig)[kNoteSteps];
  int m_inForce[7] = {};
  bool m_triplet = false;
  bool m_slur = false;
  std::string m_text;
};

Duration MeasureLength(int beats, int beatType) { return beatType > 0 ? kWhole * beats / beatType : kWhole; }

// Lengths in 192ths that sum to the measure's own: ends that fall between the steps move to the
// nearest 1/64, so every note ends where the sum of the lengths before it says. Rests, which Nuv
// writes only as whole 64ths, and single 192ths, which no symbol holds, give their odd part to a
// neighbouring note.
void RoundLengths(const std::vector<Duration>& exact, std::vector<Event>& events, Approximations& approximations) {
  // Positions in 192ths from the measure's start: a measure of many long notes passes the range of an int.
  Duration position = 0;
  Duration end = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    position += exact[i];
    Duration next;
    if (position % kStep == 0) {
      next = position / kStep;
    } else {
      next = std::llround(static_cast<double>(position) / (3 * kStep)) * 3;
    }
    events[i].length = static_cast<int>(next - end);
    if (events[i].length * kStep != exact[i]) ++approximations.valuesRounded;
    end = next;
  }
  for (size_t i = 0; i < events.size(); ++i) {
    Event& event = events[i];
    const int odd = event.rest ? event.length % 3 : (event.length == 1 ? 1 : 0);
    if (odd == 0) continue;
    Event* neighbour = nullptr;
    if (i > 0 && !events[i - 1].rest) neighbour = &events[i - 1];
    if (!neighbour && i + 1 < events.size()) neighbour = &events[i + 1];
    if (!neighbour) continue;
    event.length -= odd;
    neighbour->length += odd;
    ++approximations.valuesRounded;
  }
  // A rest that still holds part of a 64th is cut to whole ones, the only change of a measure's length.
  for (Event& event : events)
    if (event.rest) event.length -= event.length % 3;
  std::erase_if(events, [](const Event& e) { return e.length <= 0; });
}

// The key signature, for each step whose alteration one of Nuv's accidentals writes within a comma.
void WriteKeySignature(const ScorePiece& piece, NoteFile& file) {
  for (const auto& [step, alteration] : piece.key) {
    if (step < 0 || step > 6) continue;
    const int index = StepIndex(step);
    const int letter = 12 + (index + 2) % 7;  // the step's letter in the middle octave
    const double natural = PlayedCents(letter, 0);
    int best = 0;
    double bestDistance = std::fabs(alteration);
    for (int accidental = 1; accidental <= 8; ++accidental) {
      const double d = std::fabs(PlayedCents(letter, accidental) - natural - alteration);
      if (d < bestDistance) best = accidental, bestDistance = d;
    }
    file.keySig[index] = bestDistance <= kCommaCents ? best : 0;
  }
}

// A written pitch as Nuv's letters sound it, moved by octaves into their range; moved says whether it was.
double InRange(double written, bool& moved) {
  double cents = written - kWrittenOffset;
  moved = false;
  while (cents < kLetterPitch[1] * 100 - kCommaCents) cents += 1200, moved = true;
  while (cents > kLetterPitch[kNoteLetterCount] * 100 + kCommaCents) cents -= 1200, moved = true;
  return cents;
}

// The events of one measure, spelled, with the grace note each main note keeps, and their exact
// lengths; returns the sum of these.
Duration MeasureEvents(const PieceMeasure& m, std::vector<Event>& events, std::vector<Duration>& exact,
                       Approximations& approximations) {
  const PieceNote* grace = nullptr;
  Duration sum = 0;
  for (const PieceNote& note : m.notes) {
    CountStep();
    if (note.grace) {
      if (grace) ++approximations.graceNotesDropped;
      grace = &note;
      continue;
    }
    if (note.duration <= 0) continue;
    Event event;
    event.rest = note.rest;
    if (!note.rest) {
      bool moved = false;
      const double cents = InRange(note.cents, moved);
      if (moved) ++approximations.octavesMoved;
      event.pitch = NearestSpelling(cents, note.step);
      if (std::fabs(event.pitch.cents - cents) > kCommaCents) ++approximations.accidentalsRounded;
      event.tiedToNext = note.tiedToNext;
      if (grace) {
        event.hasGrace = true;
        event.grace = NearestSpelling(InRange(grace->cents, moved), grace->step);
      }
    } else if (grace) {
      ++approximations.graceNotesDropped;
    }
    grace = nullptr;
    events.push_back(event);
    exact.push_back(note.duration);
    sum += note.duration;
  }
  if (grace) ++approximations.graceNotesDropped;
  return sum;
}

// A pickup gets its rests before it, a short last measure after it; an empty one is all rest.
void CompleteMeasure(Duration missing, bool first, bool last, std::vector<Event>& events, std::vector<Duration>& exact,
                     Approximations& approximations) {
  if (missing <= 0 || !(first || last || events.empty())) return;
  Event rest;
  rest.rest = true;
  if (first && !last) {
    events.insert(events.begin(), rest);
    exact.insert(exact.begin(), missing);
  } else {
    events.push_back(rest);
    exact.push_back(missing);
  }
  ++approximations.measuresCompleted;
}

// A tie holds where the next note sounds the same.
void KeepTiesThatHold(std::vector<std::vector<Event>>& measures) {
  Event* previous = nullptr;
  for (std::vector<Event>& events : measures)
    for (Event& event : events) {
      if (previous && previous->tiedToNext)
        previous->tiedToNext = !event.rest && event.pitch.letter == previous->pitch.letter &&
                               event.pitch.accidental == previous->pitch.accidental && !event.hasGrace;
      previous = &event;
    }
  if (previous) previous->tiedToNext = false;
}

// The text: measures and what steers the playing order around their bar lines.
class PieceWriter {
 public:
  // The note text; empty when it grows longer than kMaxBuiltText.
  PieceWriter(std::span<const PieceMeasure> measuresIn, const int (&keySig)[kNoteSteps])
      : m_in(measuresIn), m_writer(keySig) {}

  std::string Write(const std::vector<std::vector<Event>>& measures, Approximations& approximations) {
    if (!m_in.empty()) {
      if (m_in[0].repeatStart) m_writer.Put('{');
      Opening(0, false);
    }
    for (size_t mi = 0; mi < m_in.size(); ++mi) {
      for (const Event& event : measures[mi]) {
        CountStep();
        m_writer.Write(event, approximations);
        if (m_writer.Text().size() > kMaxBuiltText) return {};
      }
      m_writer.EndMeasure();
      Closing(mi);
    }
    return std::move(m_writer.Text());
  }

 private:
  void Opening(size_t mi, bool afterDalSegno) {
    const PieceMeasure& m = m_in[mi];
    if (m.coda && afterDalSegno) m_writer.Put(static_cast<char>(kToCodaMark));
    if (m.segno) m_writer.Put(static_cast<char>(kSegnoMark));
    const bool opens = mi == 0 || m_in[mi - 1].ending != m.ending || m_in[mi - 1].endingStops;
    if (m.ending > 0 && opens) m_writer.Put(std::string("[") + (m.ending == 1 ? "1" : "2") + ".\"");
  }

  void Closing(size_t mi) {
    const PieceMeasure& m = m_in[mi];
    if (m.ending > 0) m_inEnding = true;
    const bool last = mi + 1 == m_in.size();
    if (last) m_writer.EndPiece();
    if (m_inEnding && (m.endingStops || last || m_in[mi + 1].ending != m.ending)) {
      m_writer.Put(']');
      m_inEnding = false;
    }
    const PieceMeasure* next = last ? nullptr : &m_in[mi + 1];
    if (m.repeatEnd) {
      m_writer.Put('}');
      if (next && next->repeatStart) m_writer.Put('{');
    } else if (next && next->repeatStart) {
      m_writer.Put('{');
    } else if (m.fine) {
      m_writer.Put('!');
    } else {
      m_writer.Put('|');
    }
    if (m.toCoda) m_writer.Put(static_cast<char>(kToCodaMark));
    if (m.dalSegno) m_writer.Put(static_cast<char>(kSegnoMark));
    if (next) Opening(mi + 1, m.dalSegno);
  }

  std::span<const PieceMeasure> m_in;
  TextWriter m_writer;
  bool m_inEnding = false;
};

}  // namespace

double PlayedCents(int letter, int accidental) {
  const int key = kLetterPitch[letter] + kAccidentalSemitones[accidental];
  const int bend = kPitchClassBend[key % 12] + kAccidentalBend[accidental];
  return key * 100.0 + (kBendBytes[bend - kBendTableLow] - 64) * kBendStepCents;
}

SpelledPitch NearestSpelling(double cents, int step) {
  const std::vector<Candidate>& all = Candidates();
  const auto at =
      std::lower_bound(all.begin(), all.end(), cents, [](const Candidate& c, double value) { return c.cents < value; });
  const size_t middle = static_cast<size_t>(at - all.begin());
  const size_t first = middle >= 6 ? middle - 6 : 0;
  const size_t last = std::min(all.size(), middle + 6);
  double nearest = 1e9;
  for (size_t i = first; i < last; ++i) nearest = std::min(nearest, std::fabs(all[i].cents - cents));
  // Of those that sound about as near, the source's own letter, then the nearest, then the plainer.
  const Candidate* best = nullptr;
  double bestDistance = 0;
  for (size_t i = first; i < last; ++i) {
    const Candidate& c = all[i];
    const double d = std::fabs(c.cents - cents);
    if (d > nearest + kSpellingTolerance) continue;
    if (best) {
      const bool stepMatch = LetterStep(c.letter) == step, bestStepMatch = LetterStep(best->letter) == step;
      if (stepMatch != bestStepMatch) {
        if (!stepMatch) continue;
      } else if (d > bestDistance + 0.01 || (d > bestDistance - 0.01 && (c.accidental != 0 || best->accidental == 0))) {
        continue;
      }
    }
    best = &c;
    bestDistance = d;
  }
  return {best->letter, best->accidental, best->cents};
}

BuiltScore BuildNoteText(const ScorePiece& piece) {
  BuiltScore built;
  built.title = piece.title;
  Approximations& approximations = built.approximations;
  // Empty measures at the end, as editors leave them, are no part of the piece.
  size_t count = piece.measures.size();
  while (count > 0 && piece.measures[count - 1].notes.empty()) --count;
  const std::span<const PieceMeasure> measuresIn(piece.measures.data(), count);
  approximations.graceNotesDropped = piece.drops.graceNotes;
  approximations.voiceNotesDropped = piece.drops.chordNotes + piece.drops.voiceNotes;
  approximations.notesUnread = piece.drops.unreadNotes;
  approximations.firstUnreadBar = piece.drops.firstUnreadBar;
  NoteFile& file = built.file;
  WriteKeySignature(piece, file);

  // Time signatures and usuls: the piece's first, and the first change to another measure length.
  int beats = 4, beatType = 4;
  for (const PieceMeasure& m : measuresIn)
    if (m.beats > 0 && m.beatType > 0) {
      beats = m.beats, beatType = m.beatType;
      break;
    }
  file.meterNum = beats;
  file.meterDen = beatType;
  const Duration firstLength = MeasureLength(beats, beatType);

  std::vector<std::vector<Event>> measures(measuresIn.size());
  int curBeats = beats, curType = beatType, curTempo = 0;
  std::string curUsul;
  bool changed = false;
  for (size_t mi = 0; mi < measuresIn.size(); ++mi) {
    const PieceMeasure& m = measuresIn[mi];
    if (m.beats > 0 && m.beatType > 0) curBeats = m.beats, curType = m.beatType;
    if (!m.usul.empty()) curUsul = m.usul;
    if (m.tempo > 0) curTempo = m.tempo;
    if (built.tempo1 == 0) built.tempo1 = curTempo;
    if (mi == 0) built.usul1 = curUsul;
    const Duration nominal = MeasureLength(curBeats, curType);
    if (!changed && nominal != firstLength) {
      changed = true;
      built.usul2 = curUsul == built.usul1 ? std::string() : curUsul;
      built.tempo2 = curTempo;
    }
    std::vector<Duration> exact;
    const Duration sum = MeasureEvents(m, measures[mi], exact, approximations);
    CompleteMeasure(nominal - sum, mi == 0, mi + 1 == measuresIn.size(), measures[mi], exact, approximations);
    RoundLengths(exact, measures[mi], approximations);
  }
  KeepTiesThatHold(measures);
  const std::string text = PieceWriter(measuresIn, file.keySig).Write(measures, approximations);
  built.tooLong = text.empty() && !measuresIn.empty();
  built.fit = SetNoteText(file, text);
  return built;
}
