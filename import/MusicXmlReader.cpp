// The MusicXML reader, over pugixml (and libzip for .mxl). Pitches are taken as written: step,
// octave and <alter> (fractions too), or, where no <alter> is given, the value of the <accidental>
// named; durations from <duration> and <divisions>. The first voice of the part is read, the top
// note of each chord; what is left out is counted. The SymbTr collection's own files, told by their
// converter and their note-index comments, mean their accidentals in commas of their own (a flat is
// the küçük mücenneb of 5, a quarter flat the koma of 1), their key-alter counts commas, and the
// notes they split at a bar or a value no symbol holds are one note of the text form, tied.
#include "import/MusicXmlReader.h"

#include "import/Decimal.h"
#include "import/ReadSteps.h"
#include "import/ZipLibrary.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "score/Trim.h"

namespace {

struct AccidentalValue {
  std::string_view name;
  double cents;
};
// The standard's values; the Turkish ones in commas of the 53-tone division (slash-flat the bakiye
// flat of 4 commas, double-slash-flat the büyük mücenneb of 8, slash-quarter-sharp the küçük
// mücenneb sharp of 5, slash-sharp the büyük mücenneb sharp of 8), sharp-N and flat-N N commas.
constexpr AccidentalValue kAccidentalValues[] = {
    {"sharp", 100},
    {"natural", 0},
    {"flat", -100},
    {"double-sharp", 200},
    {"sharp-sharp", 200},
    {"flat-flat", -200},
    {"natural-sharp", 100},
    {"natural-flat", -100},
    {"quarter-flat", -50},
    {"quarter-sharp", 50},
    {"three-quarters-flat", -150},
    {"three-quarters-sharp", 150},
    {"triple-sharp", 300},
    {"triple-flat", -300},
    {"slash-quarter-sharp", 5 * kCommaCents},
    {"slash-sharp", 8 * kCommaCents},
    {"double-slash-sharp", 8 * kCommaCents},
    {"slash-flat", -4 * kCommaCents},
    {"double-slash-flat", -8 * kCommaCents},
    {"sharp-1", 1 * kCommaCents},
    {"sharp-2", 2 * kCommaCents},
    {"sharp-3", 3 * kCommaCents},
    {"sharp-5", 5 * kCommaCents},
    {"flat-1", -1 * kCommaCents},
    {"flat-2", -2 * kCommaCents},
    {"flat-3", -3 * kCommaCents},
    {"flat-4", -4 * kCommaCents},
};

// The SymbTr collection's accidentals, in commas: its names stand for the makam accidentals, and
// its <alter> (±0.5, ±1) only says which way they go.
constexpr AccidentalValue kCollectionAccidentals[] = {
    {"quarter-flat", -1 * kCommaCents},       {"slash-flat", -4 * kCommaCents},   {"flat", -5 * kCommaCents},
    {"double-slash-flat", -8 * kCommaCents},  {"quarter-sharp", 1 * kCommaCents}, {"sharp", 4 * kCommaCents},
    {"slash-quarter-sharp", 5 * kCommaCents}, {"slash-sharp", 8 * kCommaCents},
};

// The marks a file of the SymbTr collection carries: the comment that ties each note to its row of
// the text form, and the converter named as the encoding's software.
constexpr std::string_view kCollectionNoteMark = "<!--symbtr_txt_note_index";
constexpr std::string_view kCollectionIndex = "symbtr_txt_note_index";
constexpr std::string_view kCollectionSoftware = "MusicXMLConverter";

bool CollectionAccidentalCents(std::string_view name, double& cents) {
  for (const AccidentalValue& value : kCollectionAccidentals)
    if (value.name == name) {
      cents = value.cents;
      return true;
    }
  return false;
}

// An alteration as the steps of the 53-tone division that the music's theory, and Nuv's
// accidentals, are made of: a quarter tone is read as the two commas it stands for in this music,
// a sharp as the four of a bakiye, before the nearest of Nuv's accidentals is chosen.
double OnCommaGrid(double cents) { return std::round(cents / kCommaCents) * kCommaCents; }

constexpr int kStepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

// The step of a <step> or <key-step>: one letter.
int StepOfElement(const pugi::xml_node& node) {
  const std::string_view step = Trimmed(node.child_value());
  return step.size() == 1 ? StepOf(step.front()) : -1;
}

// The number a text begins with, as atoi reads it ("1, 2" is 1), kept within an int.
int LeadingNumber(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = std::min<long long>(value * 10 + (*text - '0'), 1LL << 31);
  return static_cast<int>(std::clamp(negative ? -value : value, -(1LL << 31), (1LL << 31) - 1));
}

// Whole notes per <type>.
double TypeValue(std::string_view type) {
  static constexpr std::pair<std::string_view, double> kTypes[] = {
      {"maxima", 8},      {"long", 4},        {"breve", 2},         {"whole", 1},
      {"half", 0.5},      {"quarter", 0.25},  {"eighth", 0.125},    {"16th", 1.0 / 16},
      {"32nd", 1.0 / 32}, {"64th", 1.0 / 64}, {"128th", 1.0 / 128}, {"256th", 1.0 / 256}};
  for (const auto& [name, value] : kTypes)
    if (name == type) return value;
  return 0;
}

// The parts of a <note> this reader looks at, found in one pass over its children: a score has
// thousands of notes, and a search by name for each part would cost more than the parse.
struct NoteParts {
  pugi::xml_node pitch, duration, type, timeModification, accidental;
  std::string_view voice;
  long long row = -1;  // the row of the text form a collection's note stands for
  int dots = 0;
  bool cue = false, grace = false, chord = false, rest = false, tieStart = false;
};

// A number element's value, fallback when it holds none. Not pugixml's as_double: the C library's
// strtod under it is several times slower than ParseDecimal on the short numbers of a score.
double NumberOf(const pugi::xml_node& node, double fallback) {
  std::string_view text = Trimmed(node.child_value());
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = fallback;
  return ParseDecimal(text, value) ? value : fallback;
}

bool IsStart(const pugi::xml_node& tie) { return std::strcmp(tie.attribute("type").value(), "start") == 0; }

NoteParts PartsOf(const pugi::xml_node& note) {
  NoteParts parts;
  for (pugi::xml_node c = note.first_child(); c; c = c.next_sibling()) {
    CountStep();
    const char* name = c.name();
    const auto is = [name](const char* what) { return std::strcmp(name, what) == 0; };
    if (is("pitch"))
      parts.pitch = c;
    else if (is("duration"))
      parts.duration = c;
    else if (is("type"))
      parts.type = c;
    else if (is("dot"))
      ++parts.dots;
    else if (is("voice"))
      parts.voice = Trimmed(c.child_value());
    else if (is("accidental"))
      parts.accidental = c;
    else if (is("time-modification"))
      parts.timeModification = c;
    else if (is("chord"))
      parts.chord = true;
    else if (is("grace"))
      parts.grace = true;
    else if (is("cue"))
      parts.cue = true;
    else if (is("rest") || is("unpitched"))
      parts.rest = true;
    else if (is("tie"))
      parts.tieStart = parts.tieStart || IsStart(c);
    else if (is("notations"))
      for (pugi::xml_node tied : c.children("tied")) parts.tieStart = parts.tieStart || IsStart(tied);
    else if (c.type() == pugi::node_comment && std::string_view(c.value()).starts_with(kCollectionIndex))
      parts.row = LeadingNumber(c.value() + kCollectionIndex.size());
  }
  return parts;
}

// A length: <duration> in divisions of a quarter note, or the <type>, its dots and the tuplet.
Duration DurationOf(const NoteParts& parts, long long divisions) {
  double whole = 0;
  if (parts.duration) {
    const double d = NumberOf(parts.duration, -1);
    if (!(d >= 0) || divisions <= 0) return -1;
    whole = d / 4 / static_cast<double>(divisions);
  } else {
    whole = TypeValue(Trimmed(parts.type.child_value()));
    double add = whole / 2;
    for (int dot = 0; dot < parts.dots; ++dot, add /= 2) whole += add;
    if (const pugi::xml_node tm = parts.timeModification) {
      const double actual = tm.child("actual-notes").text().as_double(0),
                   normal = tm.child("normal-notes").text().as_double(0);
      if (actual > 0 && normal > 0) whole = whole * normal / actual;
    }
  }
  if (!(whole >= 0) || whole > kMaxWholeNotes) return -1;
  return static_cast<Duration>(std::llround(whole * static_cast<double>(kWhole)));
}

// Quarter notes per minute of a <metronome>, 0 when it gives none.
int MetronomeTempo(const pugi::xml_node& metronome) {
  const double perMinute = metronome.child("per-minute").text().as_double(0);
  double unit = TypeValue(Trimmed(metronome.child_value("beat-unit")));
  if (metronome.child("beat-unit-dot")) unit *= 1.5;
  const double tempo = perMinute * unit * 4;
  return tempo >= 1 && tempo <= 10000 ? static_cast<int>(std::lround(tempo)) : 0;
}

// The marks of a <sound>: tempo, segno, coda, to coda, dal segno, da capo, fine.
void ReadSound(const pugi::xml_node& sound, PieceMeasure& measure) {
  const double tempo = sound.attribute("tempo").as_double(0);
  if (tempo >= 1 && tempo <= 10000) measure.tempo = static_cast<int>(std::lround(tempo));
  if (sound.attribute("segno")) measure.segno = true;
  if (sound.attribute("coda")) measure.coda = true;
  if (sound.attribute("tocoda")) measure.toCoda = true;
  if (sound.attribute("dalsegno")) measure.dalSegno = true;
  if (sound.attribute("fine")) measure.fine = true;
  if (std::strcmp(sound.attribute("dacapo").value(), "yes") == 0) measure.daCapo = true;
}

// The words that steer the playing order as musicians write them, where no <sound> says it:
// "D.C." and "D.S." (with or without "al Fine", "al Coda"), "Fine", "To Coda".
void ReadOrderWords(std::string_view words, PieceMeasure& measure) {
  words = Trimmed(words);
  const auto starts = [words](std::string_view what) {
    if (words.size() < what.size()) return false;
    for (size_t i = 0; i < what.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(words[i])) != std::tolower(static_cast<unsigned char>(what[i])))
        return false;
    return words.size() == what.size() || !std::isalpha(static_cast<unsigned char>(words[what.size()]));
  };
  if (starts("D.C.") || starts("Da Capo")) measure.daCapo = true;
  if (starts("D.S.") || starts("Dal Segno")) measure.dalSegno = true;
  if (starts("Fine")) measure.fine = true;
  if (starts("To Coda")) measure.toCoda = true;
}

// The passes of an ending's number: "1", "1, 2", "1 2" or "1." are bits 1 and 2 of a mask.
unsigned EndingPasses(const char* number) {
  unsigned passes = 0;
  for (const char* p = number; *p;) {
    if (*p < '0' || *p > '9') {
      ++p;
      continue;
    }
    const int n = LeadingNumber(p);
    if (n >= 1 && n < 32) passes |= 1U << n;
    while (*p >= '0' && *p <= '9') ++p;
  }
  return passes == 0 ? 2U : passes;
}

// "Usul: Semâî" in a words direction, as SymbTr and musicians write it ("Makam: Hicaz, Form: Şarkı,
// Usul: Devr-i Hindî"): the name after the label, up to a comma.
std::string NamedInWords(std::string_view words, std::string_view label) {
  const size_t at = words.find(label);
  if (at == std::string_view::npos) return {};
  std::string_view name = words.substr(at + label.size());
  name = name.substr(0, name.find(','));
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\n' || name.back() == '\r')) name.remove_suffix(1);
  return std::string(name);
}

void ReadKey(const pugi::xml_node& key, ScorePiece& piece, bool collection) {
  if (const pugi::xml_node fifths = key.child("fifths")) {
    // Traditional keys: sharps F C G D A E B, flats the other way round.
    static constexpr int kOrder[7] = {3, 0, 4, 1, 5, 2, 6};
    const int count = std::clamp(fifths.text().as_int(0), -7, 7);
    for (int i = 0; i < std::min(std::abs(count), 7); ++i)
      piece.key.emplace_back(count > 0 ? kOrder[i] : kOrder[6 - i], OnCommaGrid(count > 0 ? 100.0 : -100.0));
    return;
  }
  // Non-traditional keys: key-step, key-alter and key-accidental in turn; each step takes the
  // key-alter after it. The accidental, when the program knows it, says what a key-alter in the
  // file's own units meant. One pass: the steps still waiting for their key-alter get it together.
  std::vector<int> waiting;
  const auto give = [&](double cents) {
    for (const int s : waiting)
      if (s >= 0 && std::isfinite(cents) && std::fabs(cents) <= 1200) piece.key.emplace_back(s, OnCommaGrid(cents));
    waiting.clear();
  };
  for (pugi::xml_node c = key.first_child(); c; c = c.next_sibling()) {
    CountStep();
    const std::string_view name = c.name();
    if (name == "key-step") {
      waiting.push_back(StepOfElement(c));
    } else if (name == "key-alter" && !waiting.empty()) {
      // The collection counts its key's alterations in commas, whatever accidental it names.
      double cents = c.text().as_double(0) * (collection ? kCommaCents : 100);
      double named = 0;
      const pugi::xml_node accidental = c.next_sibling();
      if (!collection && accidental && std::string_view(accidental.name()) == "key-accidental" &&
          AccidentalCents(Trimmed(accidental.child_value()), named))
        cents = named;
      give(cents);
    }
  }
  give(0);
}

bool HoldsNotes(const pugi::xml_node& part) {
  for (pugi::xml_node measure : part.children("measure"))
    for (pugi::xml_node note : measure.children("note")) {
      CountStep();
      if (note.child("pitch")) return true;
    }
  return false;
}

int PitchedNotes(const pugi::xml_node& part) {
  int count = 0;
  for (pugi::xml_node measure : part.children("measure"))
    for (pugi::xml_node note : measure.children("note")) {
      CountStep();
      count += note.child("pitch") ? 1 : 0;
    }
  return count;
}

// The part's reading, measure by measure: the divisions, the first voice, the key and the ending
// in force carry from one measure to the next.
class PartReader {
 public:
  PartReader(ScorePiece& piece, bool collection) : m_piece(piece), m_collection(collection) {}

  // False when the piece has become longer than the note line can hold: reading stops there.
  bool ReadMeasure(const pugi::xml_node& xmlMeasure) {
    PieceMeasure measure;
    bool endingStops = false;
    m_lastNote = {-1, -1};
    for (pugi::xml_node child : xmlMeasure.children()) {
      CountStep();
      const std::string_view name = child.name();
      if (name == "attributes")
        ReadAttributes(child, measure);
      else if (name == "direction")
        ReadDirection(child, measure);
      else if (name == "sound")
        ReadSound(child, measure);
      else if (name == "barline")
        ReadBarline(child, measure, endingStops);
      else if (name == "forward")
        ReadForward(child, measure);
      else if (name == "note")
        ReadNote(child, measure);
      if (m_items + measure.notes.size() > kMaxPieceItems) break;
    }
    measure.ending = m_ending;
    measure.endingPasses = m_ending > 0 ? m_endingPasses : 0;
    measure.endingStops = endingStops && m_ending > 0;
    if (endingStops) m_ending = 0;
    m_items += measure.notes.size() + 1;
    m_piece.measures.push_back(std::move(measure));
    return m_items <= kMaxPieceItems;
  }

 private:
  void ReadAttributes(const pugi::xml_node& attributes, PieceMeasure& measure) {
    const long long d = attributes.child("divisions").text().as_llong(0);
    if (d > 0 && d <= (1LL << 30)) m_divisions = d;
    if (const pugi::xml_node key = attributes.child("key"); key && !m_keyRead) {
      ReadKey(key, m_piece, m_collection);
      m_keyRead = true;
    }
    if (const pugi::xml_node time = attributes.child("time")) ReadTime(time, measure);
  }

  static void ReadTime(const pugi::xml_node& time, PieceMeasure& measure) {
    // Beats such as "3+2" add up.
    int beats = 0;
    for (const char* p = time.child_value("beats"); *p;) {
      char* end = nullptr;
      const long value = std::strtol(p, &end, 10);
      if (end == p) {
        ++p;
        continue;
      }
      if (value > 0 && value <= 256) beats += static_cast<int>(value);
      if (beats > 256) return;  // no meter the program plays
      p = end;
    }
    const int beatType = time.child("beat-type").text().as_int(0);
    if (beats > 0 && beats <= 256 && beatType > 0 && beatType <= 64) {
      measure.beats = beats;
      measure.beatType = beatType;
    }
  }

  void ReadDirection(const pugi::xml_node& direction, PieceMeasure& measure) {
    for (pugi::xml_node type : direction.children("direction-type")) {
      for (pugi::xml_node words : type.children("words")) {
        ReadOrderWords(words.child_value(), measure);
        std::string usul = NamedInWords(words.child_value(), "Usul:");
        if (!usul.empty()) measure.usul = std::move(usul);
        if (m_piece.makam.empty()) m_piece.makam = NamedInWords(words.child_value(), "Makam:");
        if (m_piece.form.empty()) m_piece.form = NamedInWords(words.child_value(), "Form:");
      }
      if (const pugi::xml_node metronome = type.child("metronome"); metronome && measure.tempo == 0)
        measure.tempo = MetronomeTempo(metronome);
    }
    if (const pugi::xml_node sound = direction.child("sound")) ReadSound(sound, measure);
  }

  void ReadBarline(const pugi::xml_node& barline, PieceMeasure& measure, bool& endingStops) {
    if (const pugi::xml_node repeat = barline.child("repeat")) {
      const std::string_view direction = repeat.attribute("direction").value();
      if (direction == "forward") measure.repeatStart = true;
      if (direction == "backward") {
        measure.repeatEnd = true;
        if (const pugi::xml_attribute times = repeat.attribute("times"))
          measure.repeatTimes = std::clamp(LeadingNumber(times.value()), 1, 16);
      }
    }
    if (const pugi::xml_node end = barline.child("ending")) {
      const std::string_view type = end.attribute("type").value();
      if (type == "start") {
        m_ending = std::max(1, LeadingNumber(end.attribute("number").value()));
        m_endingPasses = EndingPasses(end.attribute("number").value());
      }
      if (type == "stop" || type == "discontinue") endingStops = true;
    }
    if (const pugi::xml_node sound = barline.child("sound")) ReadSound(sound, measure);
  }

  void ReadForward(const pugi::xml_node& forward, PieceMeasure& measure) {
    const NoteParts parts = PartsOf(forward);
    if (!parts.voice.empty() && parts.voice != m_firstVoice) return;
    PieceNote rest;
    rest.rest = true;
    rest.duration = DurationOf(parts, m_divisions);
    if (rest.duration > 0) Add(rest, measure);
  }

  void Add(const PieceNote& note, PieceMeasure& measure) {
    m_lastNote[note.grace ? 1 : 0] = static_cast<std::ptrdiff_t>(measure.notes.size());
    measure.notes.push_back(note);
  }

  void ReadNote(const pugi::xml_node& xmlNote, PieceMeasure& measure) {
    const NoteParts parts = PartsOf(xmlNote);
    if (parts.cue) return;
    const std::string_view voice = parts.voice.empty() ? std::string_view("1") : parts.voice;
    if (m_firstVoice.empty()) m_firstVoice = voice;
    if (voice != m_firstVoice) {
      if (parts.pitch) ++m_piece.drops.voiceNotes;
      return;
    }
    PieceNote note;
    note.grace = parts.grace;
    note.rest = !parts.pitch;
    note.tiedToNext = parts.tieStart;
    if (parts.pitch && !ReadPitch(parts, m_collection, note)) {
      m_piece.DropUnread();
      return;
    }
    if (parts.chord) {
      AddToChord(note, measure);
      return;
    }
    if (!note.grace) {
      note.duration = DurationOf(parts, m_divisions);
      if (note.duration <= 0) {
        m_piece.DropUnread();
        return;
      }
      if (m_collection) TieToSameRow(parts.row, note, measure);
    }
    Add(note, measure);
  }

  // The written pitch of a note: false when its step or octave is none.
  static bool ReadPitch(const NoteParts& parts, bool collection, PieceNote& note) {
    pugi::xml_node stepNode, alterNode, octaveNode;
    for (pugi::xml_node c = parts.pitch.first_child(); c; c = c.next_sibling()) {
      CountStep();
      const char* part = c.name();
      if (std::strcmp(part, "step") == 0)
        stepNode = c;
      else if (std::strcmp(part, "alter") == 0)
        alterNode = c;
      else if (std::strcmp(part, "octave") == 0)
        octaveNode = c;
    }
    note.step = StepOfElement(stepNode);
    const int octave = octaveNode.text().as_int(4);
    if (note.step < 0 || octave < -1 || octave > 10) return false;
    double alter = 0;
    // The collection's accidental says more than its <alter>.
    const bool named =
        collection && parts.accidental && CollectionAccidentalCents(Trimmed(parts.accidental.child_value()), alter);
    if (!named && alterNode)
      alter = NumberOf(alterNode, 0) * 100;
    else if (!named && parts.accidental)
      AccidentalCents(Trimmed(parts.accidental.child_value()), alter);
    if (!std::isfinite(alter) || std::fabs(alter) > 1200) alter = 0;
    alter = OnCommaGrid(alter);
    note.cents = ((octave + 1) * 12 + kStepSemitones[note.step]) * 100.0 + alter;
    return true;
  }

  // A note of the collection that stands for the same row of the text form as the one before it
  // continues that note.
  void TieToSameRow(long long row, const PieceNote& note, PieceMeasure& measure) {
    const long long previousRow = m_lastRow;
    m_lastRow = row;
    if (row < 0 || row != previousRow || note.rest) return;
    PieceNote* previous = nullptr;
    if (m_lastNote[0] >= 0) {
      previous = &measure.notes[static_cast<size_t>(m_lastNote[0])];
    } else if (!m_piece.measures.empty()) {
      for (PieceNote& n : m_piece.measures.back().notes)
        if (!n.grace) previous = &n;
    }
    if (previous && !previous->rest && previous->cents == note.cents) previous->tiedToNext = true;
  }

  // The top note of the chord sounds; the others are counted. The chord's first note is the last
  // one added of its kind (grace or main).
  void AddToChord(const PieceNote& note, PieceMeasure& measure) {
    const std::ptrdiff_t last = m_lastNote[note.grace ? 1 : 0];
    if (last < 0 || note.rest) return;
    PieceNote* previous = &measure.notes[static_cast<size_t>(last)];
    ++m_piece.drops.chordNotes;
    if (!previous->rest && note.cents > previous->cents) {
      previous->cents = note.cents;
      previous->step = note.step;
    }
  }

  ScorePiece& m_piece;
  bool m_collection;  // a file of the SymbTr collection, with its accidentals
  long long m_divisions = 1;
  std::string m_firstVoice;
  bool m_keyRead = false;
  int m_ending = 0;
  unsigned m_endingPasses = 0;
  long long m_lastRow = -1;  // of the last main note of a collection's file
  size_t m_items = 0;        // notes and measures kept
  // The positions in the measure's notes of the last main note and the last grace note, -1 for none.
  std::array<std::ptrdiff_t, 2> m_lastNote = {-1, -1};
};

// False when the part is longer than the note line can hold.
bool ReadPart(const pugi::xml_node& part, ScorePiece& piece, bool collection) {
  PartReader reader(piece, collection);
  for (pugi::xml_node measure : part.children("measure"))
    if (!reader.ReadMeasure(measure)) return false;
  return true;
}

}  // namespace

bool AccidentalCents(std::string_view name, double& cents) {
  for (const AccidentalValue& value : kAccidentalValues)
    if (value.name == name) {
      cents = value.cents;
      return true;
    }
  return false;
}

ImportError ReadMusicXml(std::string bytes, ScorePiece& piece, int part) {
  piece = ScorePiece{};
  ImportError error;
  if (bytes.size() > static_cast<size_t>(kMaxXmlBytes)) return {.fault = ImportFault::Unreadable};
  if (std::count(bytes.begin(), bytes.end(), '<') > kMaxXmlMarkup) return {.fault = ImportFault::XmlTooLarge};
  // Looked for before the parse, which keeps comments only for the collection's files.
  bool collection = bytes.find(kCollectionNoteMark) != std::string::npos;
  pugi::xml_document document;
  // In place, and without the line-end and attribute white-space conversions that nothing here
  // looks at: the parse is most of an import's time.
  const pugi::xml_parse_result parsed = document.load_buffer_inplace(
      bytes.data(), bytes.size(), pugi::parse_escapes | pugi::parse_cdata | (collection ? pugi::parse_comments : 0));
  if (!parsed) {
    error.fault = ImportFault::XmlBroken;
    error.detail = parsed.description();
    error.offset = parsed.offset;
    return error;
  }
  const pugi::xml_node root = document.document_element();
  const std::string_view rootName = root.name();
  if (rootName == "score-timewise") return {.fault = ImportFault::Timewise};
  if (rootName != "score-partwise") return {.fault = ImportFault::NotPartwise};

  std::string_view title = Trimmed(root.child("work").child_value("work-title"));
  if (title.empty()) title = Trimmed(root.child_value("movement-title"));
  piece.title = std::string(title);
  for (pugi::xml_node creator : root.child("identification").children("creator"))
    if (std::strcmp(creator.attribute("type").value(), "composer") == 0) {
      piece.composer = std::string(Trimmed(creator.child_value()));
      break;
    }

  const std::string_view software = root.child("identification").child("encoding").child_value("software");
  collection = collection || software.find(kCollectionSoftware) != std::string_view::npos;

  pugi::xml_node chosen;
  int index = 0;
  for (pugi::xml_node p : root.children("part")) {
    ++index;
    if (part > 0 ? index == part : HoldsNotes(p)) {
      chosen = p;
      break;
    }
  }
  if (!chosen && part > 0) return {.fault = ImportFault::NoSuchPart, .part = part};
  if (!chosen || !HoldsNotes(chosen)) return {.fault = ImportFault::PartWithoutNotes};
  if (!ReadPart(chosen, piece, collection)) return {.fault = ImportFault::TooLong};
  for (pugi::xml_node p : root.children("part"))
    if (p != chosen) piece.drops.voiceNotes += PitchedNotes(p);
  return error;
}

namespace {

// The libzip functions the reader calls, from the library opened at run time (ZipLibrary.h).
// clang-format off
#define NUV_ZIP_FUNCTIONS(X) \
  X(zip_error_init) \
  X(zip_error_fini) \
  X(zip_error_strerror) \
  X(zip_source_buffer_create) \
  X(zip_source_free) \
  X(zip_open_from_source) \
  X(zip_discard) \
  X(zip_stat_init) \
  X(zip_stat) \
  X(zip_fopen) \
  X(zip_fread) \
  X(zip_fclose) \
  X(zip_get_num_entries) \
  X(zip_get_name) \
  X(zip_get_error) \
  X(zip_file_get_error) \
  X(zip_error_code_zip)
// clang-format on

struct ZipApi {
#define NUV_ZIP_POINTER(name) decltype(&::name) name = nullptr;
  NUV_ZIP_FUNCTIONS(NUV_ZIP_POINTER)
#undef NUV_ZIP_POINTER
};

// The library's functions, or nullptr when it cannot be opened; resolved once.
const ZipApi* Zip() {
  static const ZipApi* const api = []() -> const ZipApi* {
    static ZipApi resolved;
#define NUV_ZIP_RESOLVE(name)                                              \
  resolved.name = reinterpret_cast<decltype(&::name)>(ZipFunction(#name)); \
  if (!resolved.name) return nullptr;
    NUV_ZIP_FUNCTIONS(NUV_ZIP_RESOLVE)
#undef NUV_ZIP_RESOLVE
    return &resolved;
  }();
  return api;
}

struct ZipCloser {
  void operator()(zip_t* archive) const { Zip()->zip_discard(archive); }
};

// What libzip's error says of an entry that does not open or read.
ImportError EntryFault(zip_error_t* error) {
  const ZipApi& zip = *Zip();
  ImportError fault{.fault = ImportFault::ArchiveDamaged, .detail = zip.zip_error_strerror(error)};
  switch (zip.zip_error_code_zip(error)) {
    case ZIP_ER_COMPNOTSUPP: fault.fault = ImportFault::ArchiveMethod; break;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP: fault.fault = ImportFault::ArchiveEncrypted; break;
    default: break;
  }
  return fault;
}

// An entry's bytes, or the fault that keeps them. Read a piece at a time, so that a header that
// claims more than the entry holds costs no memory for it.
ImportError ReadEntry(zip_t* archive, const char* name, std::string& out) {
  const ZipApi& zip = *Zip();
  zip_stat_t stat;
  zip.zip_stat_init(&stat);
  if (zip.zip_stat(archive, name, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
    return {.fault = ImportFault::NoScoreInArchive};
  if (stat.size > static_cast<zip_uint64_t>(kMaxXmlBytes)) return {.fault = ImportFault::ArchiveTooLarge};
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
    return {.fault = ImportFault::ArchiveEncrypted};
  if (stat.size == 0) return {.fault = ImportFault::ArchiveEmptyScore};
  zip_file_t* file = zip.zip_fopen(archive, name, 0);
  if (!file) return EntryFault(zip.zip_get_error(archive));
  constexpr size_t kPiece = 1 << 20;
  const auto size = static_cast<size_t>(stat.size);
  out.clear();
  ImportError fault;
  while (out.size() < size) {
    const size_t have = out.size();
    out.resize(have + std::min(kPiece, size - have));
    const zip_int64_t got = zip.zip_fread(file, out.data() + have, out.size() - have);
    if (got < 0) {
      fault = EntryFault(zip.zip_file_get_error(file));
      break;
    }
    out.resize(have + static_cast<size_t>(got));
    if (got == 0) {
      fault = {.fault = ImportFault::ArchiveSizeMismatch};
      break;
    }
  }
  // One byte more than the header says is a size mismatch too; the read at the end is the one
  // that checks the sum.
  char extra = 0;
  if (!fault) {
    const zip_int64_t more = zip.zip_fread(file, &extra, 1);
    if (more > 0) fault = {.fault = ImportFault::ArchiveSizeMismatch};
    if (more < 0) fault = EntryFault(zip.zip_file_get_error(file));
  }
  zip.zip_fclose(file);
  return fault;
}

// The root file the archive's container names; without one, the first MusicXML file in it.
std::string RootFile(zip_t* archive) {
  const ZipApi& zip = *Zip();
  std::string container;
  if (!ReadEntry(archive, "META-INF/container.xml", container)) {
    pugi::xml_document document;
    if (document.load_buffer(container.data(), container.size())) {
      std::string named =
          document.child("container").child("rootfiles").child("rootfile").attribute("full-path").value();
      if (!named.empty()) return named;
    }
  }
  const zip_int64_t entries = zip.zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    const char* name = zip.zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    const std::string_view n = name ? name : "";
    if (n.starts_with("META-INF/")) continue;
    if (n.ends_with(".musicxml") || n.ends_with(".xml")) return std::string(n);
  }
  return {};
}

}  // namespace

ImportError ReadMxl(std::string_view bytes, ScorePiece& piece, int part) {
  piece = ScorePiece{};
  if (!Zip()) return {.fault = ImportFault::ZipUnavailable};
  const ZipApi& zip = *Zip();
  zip_error_t error;
  zip.zip_error_init(&error);
  zip_source_t* source = zip.zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    zip.zip_error_fini(&error);
    return {.fault = ImportFault::ZipUnavailable};
  }
  std::unique_ptr<zip_t, ZipCloser> archive(zip.zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    ImportError fault{.fault = ImportFault::NotAnArchive, .detail = zip.zip_error_strerror(&error)};
    zip.zip_error_fini(&error);
    zip.zip_source_free(source);
    return fault;
  }
  zip.zip_error_fini(&error);
  const std::string rootFile = RootFile(archive.get());
  if (rootFile.empty()) return {.fault = ImportFault::NoScoreInArchive};
  std::string score;
  if (ImportError fault = ReadEntry(archive.get(), rootFile.c_str(), score)) return fault;
  return ReadMusicXml(std::move(score), piece, part);
}
