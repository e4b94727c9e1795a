// MusicXML from the engraving model, bar by bar, both parts with the same measures. Durations are
// in divisions of 96 a quarter note, which are the model's 384ths of a whole note.
#include "engrave/MusicXmlText.h"

#include <cstddef>
#include <cstdio>

#include "engrave/LilypondText.h"
#include "score/CodePage.h"
#include "score/UsulCatalogue.h"

namespace {

constexpr char kSteps[] = "CDEFGAB";
constexpr const char* kTypes[8] = {"whole", "half", "quarter", "eighth", "16th", "32nd", "64th", "128th"};

// MusicXML's names for the accidentals, by code: its own Turkish ones where it has them, the
// sharp and natural, and otherwise the SMuFL glyph of the Arel–Ezgi–Uzdilek set.
struct AccidentalName {
  const char* value;
  const char* smufl;  // for "other"
};
constexpr AccidentalName kAccidentalNames[9] = {
    {"", nullptr},
    {"slash-sharp", nullptr},
    {"slash-quarter-sharp", nullptr},
    {"sharp", nullptr},
    {"other", "accidentalKomaSharp"},
    {"natural", nullptr},
    {"other", "accidentalKomaFlat"},
    {"slash-flat", nullptr},
    {"other", "accidentalKucukMucennebFlat"},
};

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters have no place in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
    }
  }
  return out;
}

std::string AccidentalElement(const char* element, int code) {
  const AccidentalName& name = kAccidentalNames[code];
  std::string out = std::string("<") + element;
  if (name.smufl) out += std::string(" smufl=\"") + name.smufl + "\"";
  return out + ">" + name.value + "</" + element + ">";
}

std::string Direction(const std::string& type, const std::string& sound) {
  return "      <direction placement=\"above\"><direction-type>" + type + "</direction-type>" + sound +
         "</direction>\n";
}

std::string Metronome(int tempo) {
  return Direction(
      "<metronome><beat-unit>quarter</beat-unit><per-minute>" + std::to_string(tempo) + "</per-minute></metronome>",
      "<sound tempo=\"" + std::to_string(tempo) + "\"/>");
}

std::string TimeElement(int num, int den) {
  return "<time><beats>" + std::to_string(num) + "</beats><beat-type>" + std::to_string(den) + "</beat-type></time>";
}

// An ending's number from its label ("1." is 1); else its place among the endings of its group.
std::string EndingNumber(std::string_view label, int fallback) {
  int number = 0;
  size_t i = 0;
  while (i < label.size() && (label[i] < '0' || label[i] > '9')) ++i;
  while (i < label.size() && label[i] >= '0' && label[i] <= '9' && number < 1000)
    number = number * 10 + (label[i++] - '0');
  return std::to_string(number > 0 ? number : fallback);
}

class PartWriter {
 public:
  explicit PartWriter(const Engraving& e) : m_e(e) {}

  std::string Melody() {
    std::string out = "  <part id=\"P1\">\n";
    int usul = -2, side = 1, measureLength = 0, endings = 0;
    std::string openEnding;
    for (size_t b = 0; b < m_e.bars.size(); ++b) {
      const EngravedBar& bar = m_e.bars[b];
      const bool last = b + 1 == m_e.bars.size();
      out += "    <measure number=\"" + std::to_string(b + 1) + "\">\n";
      // The left bar line: a repeat's start and an ending's.
      std::string left;
      if (bar.repeatStart) left += "<bar-style>heavy-light</bar-style>";
      for (const EngravedSign& sign : bar.signs)
        if (sign.kind == SignKind::EndingStart) {
          endings = openEnding.empty() ? endings + 1 : endings;
          openEnding = EndingNumber(sign.label, endings);
          left +=
              "<ending number=\"" + openEnding + "\" type=\"start\">" + Escaped(Utf8OfCp1254(sign.label)) + "</ending>";
        }
      if (bar.repeatStart) left += "<repeat direction=\"forward\"/>";
      if (!left.empty()) out += "      <barline location=\"left\">" + left + "</barline>\n";
      out += Attributes(b, bar, measureLength, "<clef><sign>G</sign><line>2</line></clef>");
      if (bar.usulSide != 0 && bar.usulSide != side) {
        side = bar.usulSide;
        const int tempo = side == 2 && m_e.settings.tempo2 > 0 ? m_e.settings.tempo2 : m_e.settings.tempo1;
        if (tempo > 0) out += Metronome(tempo);
      } else if (b == 0 && m_e.settings.tempo1 > 0) {
        out += Metronome(m_e.settings.tempo1);
      }
      // The makam and the form as musicians label them over the first bar.
      if (b == 0 && !m_e.settings.makam.empty())
        out += Direction("<words>Makam: " + Escaped(m_e.settings.makam) + "</words>", "");
      if (b == 0 && !m_e.settings.form.empty())
        out += Direction("<words>Form: " + Escaped(m_e.settings.form) + "</words>", "");
      if (!bar.notes.empty() && bar.end != BarEnd::Open && bar.usul != usul) {
        usul = bar.usul;
        if (usul >= 0 && usul < kUsulCount)
          out += Direction("<words>Usul: " + Escaped(UsulCatalogue[static_cast<size_t>(usul)].name) + "</words>", "");
      }
      size_t sign = 0;
      for (size_t n = 0; n <= bar.notes.size(); ++n) {
        for (; sign < bar.signs.size() && bar.signs[sign].at <= static_cast<int>(n); ++sign)
          out += Sign(bar.signs[sign]);
        if (n < bar.notes.size()) out += Note(bar, n);
      }
      // The right bar line: a repeat's end, fine, an ending's stop, the end of the piece.
      std::string right;
      bool stops = false;
      for (const EngravedSign& s : bar.signs) stops = stops || s.kind == SignKind::EndingStop;
      if (bar.end == BarEnd::Fine) out += Direction("<words>Fine</words>", "<sound fine=\"yes\"/>");
      if (bar.end == BarEnd::RepeatEnd || bar.end == BarEnd::Fine || (last && bar.end == BarEnd::Single))
        right += "<bar-style>light-heavy</bar-style>";
      if (!openEnding.empty() && (stops || last)) {
        right += "<ending number=\"" + openEnding + "\" type=\"" + (stops ? "stop" : "discontinue") + "\"/>";
        openEnding.clear();
      }
      if (bar.end == BarEnd::RepeatEnd) right += "<repeat direction=\"backward\"/>";
      if (!right.empty()) out += "      <barline location=\"right\">" + right + "</barline>\n";
      out += "    </measure>\n";
      if (!openEnding.empty() || stops) continue;
      endings = 0;
    }
    return out + "  </part>\n";
  }

  std::string Kudum() {
    std::string out = "  <part id=\"P2\">\n";
    int measureLength = 0;
    for (size_t b = 0; b < m_e.bars.size(); ++b) {
      const EngravedBar& bar = m_e.bars[b];
      out += "    <measure number=\"" + std::to_string(b + 1) + "\">\n";
      out += Attributes(b, bar, measureLength,
                        "<clef><sign>percussion</sign></clef><staff-details><staff-lines>2</staff-lines>"
                        "</staff-details>");
      const std::vector<EngravedStroke> strokes = StrokesOfBar(bar.usul, m_e.meterDen, bar.length);
      if (strokes.empty() && bar.length > 0)
        out += "      <note><rest measure=\"yes\"/><duration>" + std::to_string(bar.length) +
               "</duration><voice>1</voice></note>\n";
      for (const EngravedStroke& stroke : strokes) out += Stroke(stroke);
      out += "    </measure>\n";
    }
    return out + "  </part>\n";
  }

 private:
  // The first measure's divisions, key, time and clef; a later one's time where its length changes.
  std::string Attributes(size_t b, const EngravedBar& bar, int& measureLength, const char* clef) {
    std::string inner;
    if (b == 0) {
      const int num = m_e.meterNum > 0 ? m_e.meterNum : 4, den = m_e.meterDen > 0 ? m_e.meterDen : 4;
      inner = "<divisions>96</divisions>" + Key() + TimeElement(num, den) + clef;
      measureLength = num * kWholeLength / den;
    }
    int num = 0, den = 0;
    const int barDen = bar.usulSide == 2 && m_e.settings.meter2Den > 0 ? m_e.settings.meter2Den : m_e.meterDen;
    if (bar.length > 0 && bar.length != measureLength && TimeSignatureOf(bar.length, barDen, num, den)) {
      if (b == 0)
        inner = "<divisions>96</divisions>" + Key() + TimeElement(num, den) + clef;
      else
        inner += TimeElement(num, den);
      measureLength = bar.length;
    }
    return inner.empty() ? "" : "      <attributes>" + inner + "</attributes>\n";
  }

  std::string Key() const {
    // Flats in the order of flats, sharps in the order of sharps, each on its step.
    static constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};
    static constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};
    int steps[7] = {};
    bool any = false;
    for (int index = 0; index < 7; ++index) {
      steps[LetterStep(index)] = m_e.keySig[index];
      any = any || m_e.keySig[index] != 0;
    }
    if (!any) return "<key><fifths>0</fifths></key>";
    std::string key = "<key>";
    for (const bool flats : {true, false})
      for (const int step : flats ? kFlatOrder : kSharpOrder) {
        const int code = steps[step];
        if (code == 0 || (AccidentalCommas(code) < 0) != flats) continue;
        key += std::string("<key-step>") + kSteps[step] + "</key-step><key-alter>" + AlterText(code) + "</key-alter>" +
               AccidentalElement("key-accidental", code);
      }
    return key + "</key>";
  }

  std::string Sign(const EngravedSign& sign) const {
    switch (sign.kind) {
      case SignKind::Segno: return Direction("<segno/>", "<sound segno=\"segno\"/>");
      case SignKind::Coda: return Direction("<coda/>", "<sound coda=\"coda\"/>");
      case SignKind::DalSegno: return Direction("<words>D.S.</words>", "<sound dalsegno=\"segno\"/>");
      case SignKind::ToCoda: return Direction("<words>To Coda</words>", "<sound tocoda=\"coda\"/>");
      case SignKind::Division: return "      <barline location=\"middle\"><bar-style>dashed</bar-style></barline>\n";
      case SignKind::EndingStart:
      case SignKind::EndingStop: return "";
    }
    return "";
  }

  static bool Triplet(const EngravedBar& bar, size_t n) {
    return n < bar.notes.size() && !bar.notes[n].grace && bar.notes[n].triplet;
  }
  // The neighbouring main note in a direction, past grace notes; bar.notes.size() when none.
  static size_t MainNote(const EngravedBar& bar, size_t n, int direction) {
    for (long long i = static_cast<long long>(n) + direction; i >= 0 && i < static_cast<long long>(bar.notes.size());
         i += direction)
      if (!bar.notes[static_cast<size_t>(i)].grace) return static_cast<size_t>(i);
    return bar.notes.size();
  }

  std::string Note(const EngravedBar& bar, size_t n) const {
    const EngravedNote& note = bar.notes[n];
    std::string out = "      <note>";
    if (note.grace) out += "<grace slash=\"yes\"/>";
    if (note.letter == 0) {
      out += "<rest/>";
    } else {
      out += std::string("<pitch><step>") + kSteps[LetterStep(note.letter)] + "</step>";
      if (note.alteration != 0 && note.alteration != 5) out += "<alter>" + AlterText(note.alteration) + "</alter>";
      out += "<octave>" + std::to_string(LetterOctave(note.letter)) + "</octave></pitch>";
    }
    if (!note.grace) out += "<duration>" + std::to_string(note.length) + "</duration>";
    const size_t before = MainNote(bar, n, -1);
    const bool tieBack = !note.grace && before < bar.notes.size() && TiedOn(bar, before), tieOn = TiedOn(bar, n);
    if (tieBack) out += "<tie type=\"stop\"/>";
    if (tieOn) out += "<tie type=\"start\"/>";
    out += "<voice>1</voice>";
    int log = 4;
    switch (note.digit) {
      case '1': log = 0; break;
      case '2': log = 1; break;
      case '4': log = 2; break;
      case '8': log = 3; break;
      case '7': log = 4; break;
      case '5': log = 5; break;
      case '6': log = 6; break;
      default: break;
    }
    out += std::string("<type>") + kTypes[log] + "</type>";
    if (note.dot) out += "<dot/>";
    if (note.accidental != 0) out += AccidentalElement("accidental", note.accidental);
    const bool triplet = Triplet(bar, n);
    if (triplet)
      out += "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
    std::string notations;
    if (tieBack) notations += "<tied type=\"stop\"/>";
    if (tieOn) notations += "<tied type=\"start\"/>";
    if (note.slurStart && !note.slurEnd) notations += "<slur type=\"start\" number=\"1\"/>";
    if (note.slurEnd && !note.slurStart) notations += "<slur type=\"stop\" number=\"1\"/>";
    if (triplet) {
      // Each group is a tuplet of its own, also where two groups follow each other.
      const size_t before = MainNote(bar, n, -1), after = MainNote(bar, n, 1);
      if (note.slurStart || before == bar.notes.size() || !Triplet(bar, before))
        notations += "<tuplet type=\"start\" bracket=\"yes\"/>";
      if (note.slurEnd || after == bar.notes.size() || !Triplet(bar, after)) notations += "<tuplet type=\"stop\"/>";
    }
    if (!notations.empty()) out += "<notations>" + notations + "</notations>";
    return out + "</note>\n";
  }

  // Whether note n stands in a group "(" … ")" that goes on past it in its bar.
  static bool SlurGoesOn(const EngravedBar& bar, size_t n) {
    if (bar.notes[n].slurEnd) return false;
    for (size_t i = n + 1; i-- > 0;) {
      if (bar.notes[i].slurStart) return true;
      if (i < n && bar.notes[i].slurEnd) return false;
    }
    return false;
  }
  // Notes of one pitch under a slur sound as one: tied.
  static bool TiedOn(const EngravedBar& bar, size_t n) {
    const size_t next = MainNote(bar, n, 1);
    if (next == bar.notes.size() || bar.notes[n].grace || bar.notes[n].letter == 0) return false;
    const EngravedNote &a = bar.notes[n], &b = bar.notes[next];
    return !a.triplet && !b.triplet && a.letter == b.letter && a.alteration == b.alteration && SlurGoesOn(bar, n);
  }

  std::string Stroke(const EngravedStroke& stroke) const {
    const std::vector<NoteValue> values = NoteValuesOf(stroke.length);
    std::string out;
    if (stroke.rest) {
      for (const NoteValue& value : values)
        out += "      <note><rest/><duration>" + std::to_string(ValueLength(value)) +
               "</duration><voice>1</voice><type>" + kTypes[value.log] + "</type>" + (value.dot ? "<dot/>" : "") +
               "</note>\n";
      return out;
    }
    const int strength = StrokeStrength(stroke.letter);
    for (size_t i = 0; i < values.size(); ++i) {
      const bool tieBack = i > 0, tieOn = i + 1 < values.size();
      bool chord = false;
      for (const bool low : {true, false}) {
        if (low ? !StrokeLow(stroke.letter) : !StrokeHigh(stroke.letter)) continue;
        out += "      <note>";
        if (chord) out += "<chord/>";
        out += std::string("<unpitched><display-step>") + (low ? "E" : "G") +
               "</display-step><display-octave>4</display-octave></unpitched>";
        out += "<duration>" + std::to_string(ValueLength(values[i])) + "</duration>";
        if (tieBack) out += "<tie type=\"stop\"/>";
        if (tieOn) out += "<tie type=\"start\"/>";
        out += std::string("<instrument id=\"P2-I") + (low ? "1" : "2") + "\"/><voice>1</voice><type>" +
               kTypes[values[i].log] + "</type>" + (values[i].dot ? "<dot/>" : "");
        std::string notations;
        if (tieBack) notations += "<tied type=\"stop\"/>";
        if (tieOn) notations += "<tied type=\"start\"/>";
        if (i == 0 && !chord && strength >= 2)
          notations += strength == 3 ? "<articulations><strong-accent/></articulations>"
                                     : "<articulations><accent/></articulations>";
        if (!notations.empty()) out += "<notations>" + notations + "</notations>";
        out += "</note>\n";
        chord = true;
      }
    }
    return out;
  }

  static int ValueLength(const NoteValue& value) {
    const int plain = kWholeLength >> value.log;
    return value.dot ? plain + plain / 2 : plain;
  }

  const Engraving& m_e;
};

}  // namespace

std::string AlterText(int code) {
  const int commas = AccidentalCommas(code);
  if (commas == 0) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%.4f", commas * 12.0 / 53);
  return text;
}

std::string WriteMusicXml(const Engraving& e) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<score-partwise version=\"4.0\">\n";
  if (!e.settings.title.empty()) out += "  <work><work-title>" + Escaped(e.settings.title) + "</work-title></work>\n";
  out += "  <identification>";
  if (!e.settings.composer.empty()) out += "<creator type=\"composer\">" + Escaped(e.settings.composer) + "</creator>";
  out +=
      "<encoding><software>Nuv</software></encoding></identification>\n"
      "  <part-list>\n"
      "    <score-part id=\"P1\"><part-name>Melodi</part-name></score-part>\n"
      "    <score-part id=\"P2\"><part-name>Kudüm</part-name>\n"
      "      <score-instrument id=\"P2-I1\"><instrument-name>Düm</instrument-name></score-instrument>\n"
      "      <score-instrument id=\"P2-I2\"><instrument-name>Tek</instrument-name></score-instrument>\n"
      "      <midi-instrument id=\"P2-I1\"><midi-channel>10</midi-channel><midi-unpitched>46</midi-unpitched>"
      "</midi-instrument>\n"
      "      <midi-instrument id=\"P2-I2\"><midi-channel>10</midi-channel><midi-unpitched>48</midi-unpitched>"
      "</midi-instrument>\n"
      "    </score-part>\n"
      "  </part-list>\n";
  PartWriter parts(e);
  out += parts.Melody();
  out += parts.Kudum();
  return out + "</score-partwise>\n";
}

std::string MxlContainer(std::string_view scoreName) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<container>\n  <rootfiles>\n    <rootfile full-path=\"" +
         Escaped(scoreName) +
         "\" media-type=\"application/vnd.recordare.musicxml+xml\"/>\n  </rootfiles>\n</container>\n";
}
