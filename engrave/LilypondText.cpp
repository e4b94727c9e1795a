// The LilyPond text of an engraving. Each bar of the melody is one line, so that a point-and-click
// link names its bar by its line; LilyPond prints no accidental of its own (autoAccidentals is
// empty) and every accidental of the note text is forced ("!"), so the page shows the text's.
#include "engrave/LilypondText.h"

#include <climits>
#include <cstddef>
#include <cstdint>

#include "score/CodePage.h"
#include "score/UsulCatalogue.h"

namespace {

// turkish-makam.ly's pitch suffixes by accidental code: büyük mücenneb, küçük mücenneb, bakiye and
// koma sharps; natural; koma, bakiye and küçük mücenneb flats.
constexpr const char* kMakamSuffix[9] = {"", "bm", "k", "b", "c", "", "fc", "fb", "fk"};
// The same alterations as turkish-makam.ly names them, for the key signature.
constexpr const char* kMakamAlteration[9] = {"0", "BUYUKMUCENNEB", "KUCUK",      "BAKIYE",   "KOMA",
                                             "0", "(- KOMA)",      "(- BAKIYE)", "(- KUCUK)"};
constexpr char kStepNames[] = "cdefgab";

const char* DigitDuration(char digit) {
  switch (digit) {
    case '1': return "1";
    case '2': return "2";
    case '4': return "4";
    case '8': return "8";
    case '7': return "16";
    case '5': return "32";
    case '6': return "64";
    default: return "16";  // a grace note
  }
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string PitchName(int letter, int code) {
  std::string name(1, kStepNames[LetterStep(letter)]);
  name += kMakamSuffix[code];
  const int octave = LetterOctave(letter);
  for (int o = octave; o > 3; --o) name += '\'';
  for (int o = octave; o < 3; ++o) name += ',';
  return name;
}

// Writes text and keeps the line and column it has reached.
class LyWriter {
 public:
  void Put(std::string_view s) {
    for (const char c : s) {
      m_text += c;
      if (c == '\n') {
        ++m_line;
        m_column = 0;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++m_column;  // LilyPond counts characters, not bytes
      }
    }
  }
  int Line() const { return m_line; }
  int Column() const { return m_column; }
  std::string& Text() { return m_text; }

 private:
  std::string m_text;
  int m_line = 1, m_column = 0;
};

class MelodyWriter {
 public:
  MelodyWriter(const Engraving& e, LyWriter& out, std::vector<LilypondNote>& notes)
      : m_e(e), m_out(out), m_notes(notes) {}

  void Write() {
    const std::vector<EngravedBar>& bars = m_e.bars;
    int usul = -2, side = 1;
    for (size_t b = 0; b < bars.size(); ++b) {
      const EngravedBar& bar = bars[b];
      m_out.Put("  ");
      if (b == 0 && bar.repeatStart) m_out.Put("\\bar \".|:\" ");
      TimeSignature(bar, b + 1 == bars.size());
      if (bar.usulSide != 0 && bar.usulSide != side) {
        side = bar.usulSide;
        const int tempo = side == 2 && m_e.settings.tempo2 > 0 ? m_e.settings.tempo2 : m_e.settings.tempo1;
        if (tempo > 0) m_out.Put("\\tempo 4 = " + std::to_string(tempo) + " ");
      }
      std::string usulText;
      if (!bar.notes.empty() && bar.end != BarEnd::Open && bar.usul != usul) {
        usul = bar.usul;
        if (usul >= 0 && usul < kUsulCount)
          usulText = "^\\markup \\bold " + Quoted(UsulCatalogue[static_cast<size_t>(usul)].name);
      }
      size_t sign = 0;
      for (size_t n = 0; n < bar.notes.size(); ++n) {
        for (; sign < bar.signs.size() && bar.signs[sign].at <= static_cast<int>(n); ++sign) Sign(bar.signs[sign]);
        Note(bar, n, n == 0 ? usulText : std::string());
      }
      if (m_tuplet) {
        m_out.Put("} ");
        m_tuplet = false;
      }
      for (; sign < bar.signs.size(); ++sign) Sign(bar.signs[sign]);
      BarLine(bar, b + 1 < bars.size() ? &bars[b + 1] : nullptr);
      m_out.Put("\n");
    }
    if (m_voltaOpen) m_out.Put("  \\set Score.repeatCommands = #'((volta #f))\n");
  }

 private:
  void TimeSignature(const EngravedBar& bar, bool last) {
    if (bar.length <= 0 || bar.length == m_measureLength) return;
    // The last bar may stop short, as an open one does.
    if (last && bar.length < m_measureLength) return;
    int num = 0, den = 0;
    const int barDen = bar.usulSide == 2 && m_e.settings.meter2Den > 0 ? m_e.settings.meter2Den : m_e.meterDen;
    if (TimeSignatureOf(bar.length, barDen, num, den)) {
      m_out.Put("\\time " + std::to_string(num) + "/" + std::to_string(den) + " ");
    } else {
      m_out.Put("\\set Timing.measureLength = #(ly:make-moment " + std::to_string(bar.length) + "/" +
                std::to_string(kWholeLength) + ") ");
    }
    m_measureLength = bar.length;
  }

  void Note(const EngravedBar& bar, size_t n, const std::string& markup) {
    const EngravedNote& note = bar.notes[n];
    const bool inTuplet = note.triplet || (note.grace && m_tuplet && NextIsTriplet(bar, n));
    // A group right after another is a tuplet of its own.
    if (m_tuplet && note.triplet && note.slurStart) {
      m_out.Put("} ");
      m_tuplet = false;
    }
    if (inTuplet && !m_tuplet) {
      m_out.Put("\\tuplet 3/2 { ");
      m_tuplet = true;
    } else if (!inTuplet && m_tuplet) {
      m_out.Put("} ");
      m_tuplet = false;
    }
    if (m_voltaStopPending) {
      m_out.Put("\\set Score.repeatCommands = #'((volta #f)) ");
      m_voltaOpen = m_voltaStopPending = false;
    }
    if (note.grace) m_out.Put("\\grace { ");
    m_notes.push_back({note.textPos, m_out.Line(), m_out.Column()});
    if (note.letter == 0) {
      m_out.Put(std::string("r") + DigitDuration(note.digit));
    } else {
      m_out.Put(PitchName(note.letter, note.alteration));
      if (note.accidental != 0) m_out.Put("!");
      m_out.Put(DigitDuration(note.digit));
      if (note.dot) m_out.Put(".");
    }
    m_out.Put(markup);
    // Slurs go on the main notes: a grace note's part of a group is its main note's.
    if (!note.grace) {
      if ((note.slurStart || m_slurPending) && !note.slurEnd && !m_slurOpen && note.letter != 0) {
        m_out.Put("(");
        m_slurOpen = true;
        m_slurPending = false;
      } else if (note.slurStart && note.letter == 0) {
        m_slurPending = true;
      }
      if (note.slurEnd) {
        if (m_slurOpen) m_out.Put(")");
        m_slurOpen = m_slurPending = false;
      }
    } else if (note.slurStart) {
      m_slurPending = true;
    }
    if (note.grace) m_out.Put(" }");
    m_out.Put(" ");
  }

  static bool NextIsTriplet(const EngravedBar& bar, size_t n) {
    for (size_t i = n + 1; i < bar.notes.size(); ++i)
      if (!bar.notes[i].grace) return bar.notes[i].triplet;
    return false;
  }

  void Sign(const EngravedSign& sign) {
    switch (sign.kind) {
      case SignKind::Segno: m_out.Put("\\segnoMark \\default "); break;
      case SignKind::Coda: m_out.Put("\\codaMark \\default "); break;
      case SignKind::DalSegno: m_out.Put("\\jump \"D.S.\" "); break;
      case SignKind::ToCoda: m_out.Put("\\jump \\markup { \"To Coda\" \\musicglyph \"scripts.coda\" } "); break;
      case SignKind::Division: m_out.Put("\\bar \"!\" "); break;
      case SignKind::EndingStart:
        m_out.Put(std::string("\\set Score.repeatCommands = #'(") + (m_voltaOpen ? "(volta #f) " : "") + "(volta " +
                  Quoted(Utf8OfCp1254(sign.label)) + ")) ");
        m_voltaOpen = true;
        m_voltaStopPending = false;
        break;
      case SignKind::EndingStop:
        // Said with the next note or ending: at the bar line both are one command, or LilyPond
        // takes only the later.
        m_voltaStopPending = m_voltaOpen;
        break;
    }
  }

  void BarLine(const EngravedBar& bar, const EngravedBar* next) {
    const bool startsRepeat = next && next->repeatStart;
    switch (bar.end) {
      case BarEnd::Open: return;
      case BarEnd::Single: m_out.Put(startsRepeat ? "\\bar \".|:\"" : next ? "\\bar \"|\"" : "\\bar \"|.\""); return;
      case BarEnd::RepeatEnd: m_out.Put(startsRepeat ? "\\bar \":|.|:\"" : "\\bar \":|.\""); return;
      case BarEnd::Fine:
        m_out.Put(startsRepeat ? "\\bar \".|:\" " : "\\bar \"|.\" ");
        m_out.Put("\\textEndMark \\markup \\italic \"Fine\"");
        return;
    }
  }

  const Engraving& m_e;
  LyWriter& m_out;
  std::vector<LilypondNote>& m_notes;
  int m_measureLength = 0;
  bool m_tuplet = false, m_slurOpen = false, m_slurPending = false, m_voltaOpen = false, m_voltaStopPending = false;

 public:
  void SetMeasureLength(int length) { m_measureLength = length; }
};

// A stroke or a silence of the kudüm line, tied over as many durations as its length needs.
void PutDrum(LyWriter& out, const std::string& what, int length, const std::string& mark, bool tie) {
  const std::vector<std::string> durations = LilypondDurations(length);
  for (size_t i = 0; i < durations.size(); ++i) {
    out.Put(what + durations[i]);
    if (i == 0) out.Put(mark);
    if (tie && i + 1 < durations.size()) out.Put("~");
    out.Put(" ");
  }
}

void WriteKudum(const Engraving& e, LyWriter& out) {
  for (const EngravedBar& bar : e.bars) {
    if (bar.length <= 0) continue;
    out.Put("  ");
    const std::vector<EngravedStroke> strokes = StrokesOfBar(bar.usul, e.meterDen, bar.length);
    if (strokes.empty()) PutDrum(out, "s", bar.length, "", false);
    for (const EngravedStroke& stroke : strokes) {
      if (stroke.rest) {
        PutDrum(out, "r", stroke.length, "", false);
        continue;
      }
      const bool low = StrokeLow(stroke.letter), high = StrokeHigh(stroke.letter);
      const std::string drum = low && high ? "<bd tomh>" : low ? "bd" : "tomh";
      const int strength = StrokeStrength(stroke.letter);
      PutDrum(out, drum, stroke.length, strength == 3 ? "-^" : strength == 2 ? "->" : "", true);
    }
    out.Put("\n");
  }
}

}  // namespace

std::vector<std::string> LilypondDurations(int length) {
  std::vector<std::string> out;
  for (const NoteValue& value : NoteValuesOf(length))
    out.push_back(std::to_string(1 << value.log) + (value.dot ? "." : ""));
  return out;
}

LilypondText WriteLilypond(const Engraving& e) {
  LilypondText result;
  LyWriter out;
  out.Put("\\version \"2.24.0\"\n\\include \"turkish-makam.ly\"\n");
  out.Put("\\header { title = " + Quoted(e.settings.title) + " tagline = ##f }\n");
  out.Put("kudumStyle = #'((bassdrum default #f -1) (hightom default #f 1))\n");
  // The key signature as note steps (C is 0) with their makam alterations.
  std::string key;
  for (int index = 0; index < 7; ++index)
    if (e.keySig[index] != 0)
      key += std::string(" (") + std::to_string(LetterStep(index)) + " . ," + kMakamAlteration[e.keySig[index]] + ")";
  const int num = e.meterNum > 0 ? e.meterNum : 4, den = e.meterDen > 0 ? e.meterDen : 4;
  out.Put("melody = {\n  \\clef treble\n  \\numericTimeSignature\n  \\set Staff.autoAccidentals = #'()\n");
  // D.S. and To Coda above the melody, where the segno and the coda stand, not under the kudüm.
  out.Put("  \\override Score.JumpScript.direction = #UP\n");
  out.Put("  \\set Staff.keyAlterations = #`(" + key + ")\n");
  out.Put("  \\time " + std::to_string(num) + "/" + std::to_string(den) + "\n");
  if (e.settings.tempo1 > 0) out.Put("  \\tempo 4 = " + std::to_string(e.settings.tempo1) + "\n");
  MelodyWriter melody(e, out, result.notes);
  // In 64 bits: a numerator past a few million would overflow an int before the division.
  const long long measure = static_cast<long long>(num) * kWholeLength / den;
  melody.SetMeasureLength(measure > INT_MAX ? INT_MAX : static_cast<int>(measure));
  melody.Write();
  out.Put("}\n");
  // The kudüm's staff only where some bar has strokes: without an usul it would stand empty.
  bool strokes = false;
  for (const EngravedBar& bar : e.bars) strokes = strokes || !StrokesOfBar(bar.usul, e.meterDen, bar.length).empty();
  if (strokes) {
    out.Put("kudum = \\drummode {\n");
    WriteKudum(e, out);
    out.Put("}\n");
  }
  out.Put("\\score {\n  <<\n    \\new Staff \\melody\n");
  if (strokes)
    out.Put(
        "    \\new DrumStaff \\with {\n      \\override StaffSymbol.line-count = 2\n"
        "      drumStyleTable = #(alist->hash-table kudumStyle)\n      \\omit TimeSignature\n"
        "      instrumentName = \"Kudüm\"\n    } \\kudum\n");
  out.Put("  >>\n  \\layout { }\n}\n");
  result.text = std::move(out.Text());
  return result;
}
