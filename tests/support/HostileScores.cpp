// The hostile score generators of HostileScores.h.
#include "support/HostileScores.h"

#include <ostream>

namespace {

const std::string kSymbTrHeader = "Sira\tKod\tNota53\tNotaAE\tKoma53\tKomaAE\tPay\tPayda\tMs\tLNS\tBas\tSoz1\tOffset\n";

// One measure of 64 notes, then "the previous measure again" n times.
std::string SymbTrRepeats(int n) {
  std::string text = kSymbTrHeader + "1\t51\t\t\t0\t0\t4\t4\t0\t0\t0\tSofyan\t0\n";
  for (int i = 1; i <= 64; ++i)
    text += std::to_string(i + 1) + "\t9\tLa4\tA4\t305\t305\t1\t64\t31\t95\t96\t.\t" +
            (i == 64 ? std::string("1") : std::to_string(i / 64.0)) + "\n";
  for (int i = 0; i < n; ++i) text += std::to_string(i + 66) + "\t35\t\t\t0\t0\t0\t0\t0\t0\t0\t\t0\n";
  return text;
}

// Eight rows of n fields each.
std::string SymbTrLongRows(int n) {
  std::string text = kSymbTrHeader;
  for (int row = 0; row < 8; ++row) {
    text += std::to_string(row + 1) + "\t9\tLa4\tA4\t305\t305\t1\t4\t500\t95\t96\t.\t" + std::to_string(row + 1);
    for (int i = 0; i < n; ++i) text += "\tx";
    text += "\n";
  }
  return text;
}

// n rows whose numbers are out of every range, as notes among good ones.
std::string SymbTrHugeNumbers(int n) {
  static const char* const kRows[] = {
      "9\tLa4\tA4\t99999999999999999999\t305\t1\t4\t500\t95\t96\t.\t1e999",
      "9\tLa4\tA4\t305\t305\t99999999999999999999\t1\t500\t95\t96\t.\t0.5",
      "9\tLa4\tA4\t305\t305\t1\t-99999999999999999999\t-1e308\t95\t96\t.\tnan",
      "51\t\t\t0\t0\t99999999999\t99999999999\t0\t0\t0\tX\t0",
      "9\tLa4\tA4\t305\t305\t64\t1\t1e-308\t95\t96\t.\t-1e308",
  };
  std::string text = kSymbTrHeader;
  for (int i = 0; i < n; ++i) text += std::to_string(i + 1) + "\t" + kRows[i % 5] + "\n";
  return text;
}

std::string Xml(const std::string& parts) {
  return "<?xml version=\"1.0\"?><score-partwise><part-list/>" + parts + "</score-partwise>";
}
const std::string kPitch = "<pitch><step>A</step><octave>4</octave></pitch>";
const std::string kNote = "<note>" + kPitch + "<duration>1</duration></note>";
const std::string kAttributes =
    "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>";

// A note, n grace notes, then n notes of the first note's chord.
std::string XmlChordsBehindGraces(int n) {
  std::string m = "<part id=\"P1\"><measure>" + kAttributes + kNote;
  for (int i = 0; i < n; ++i) m += "<note><grace/>" + kPitch + "</note>";
  for (int i = 0; i < n; ++i) m += "<note><chord/>" + kPitch + "<duration>1</duration></note>";
  return Xml(m + "</measure></part>");
}

// n notes, each of a voice of its own.
std::string XmlManyVoices(int n) {
  std::string m = "<part id=\"P1\"><measure>" + kAttributes;
  for (int i = 0; i < n; ++i)
    m += "<note>" + kPitch + "<duration>1</duration><voice>" + std::to_string(i) + "</voice></note>";
  return Xml(m + "</measure></part>");
}

// n measures of one note.
std::string XmlManyMeasures(int n) {
  std::string m = "<part id=\"P1\"><measure>" + kAttributes + kNote + "</measure>";
  for (int i = 1; i < n; ++i) m += "<measure>" + kNote + "</measure>";
  return Xml(m + "</part>");
}

// n parts of one note each.
std::string XmlManyParts(int n) {
  std::string parts;
  for (int i = 0; i < n; ++i)
    parts += "<part id=\"P" + std::to_string(i) + "\"><measure>" + kNote + "</measure></part>";
  return Xml(parts);
}

// A note whose notations nest n deep.
std::string XmlDeepNesting(int n) {
  std::string open, close;
  for (int i = 0; i < n; ++i) open += "<x>", close += "</x>";
  return Xml("<part id=\"P1\"><measure>" + kAttributes + "<note>" + kPitch + "<duration>1</duration><notations>" +
             open + close + "</notations></note></measure></part>");
}

// A key of n steps and one alteration at its end.
std::string XmlLongKey(int n) {
  std::string key = "<attributes><key>";
  for (int i = 0; i < n; ++i) key += "<key-step>B</key-step>";
  key += "<key-alter>-1</key-alter></key></attributes>";
  return Xml("<part id=\"P1\"><measure>" + key + kNote + "</measure></part>");
}

// n notes of durations, steps and octaves that are none, among good ones; beats of n terms.
std::string XmlBadNumbers(int n) {
  static const char* const kNotes[] = {
      "<pitch><step>A</step><octave>4</octave></pitch><duration>1e308</duration>",
      "<pitch><step>A</step><octave>4</octave></pitch><duration>-4</duration>",
      "<pitch><step>A</step><octave>4</octave></pitch><duration>nan</duration>",
      "<pitch><step>H</step><octave>4</octave></pitch><duration>1</duration>",
      "<pitch><step>A</step><octave>99999999999</octave></pitch><duration>1</duration>",
      "<pitch><step>A</step><octave>4</octave><alter>1e308</alter></pitch><duration>1</duration>",
  };
  std::string beats;
  for (int i = 0; i < n; ++i) beats += "256+";
  std::string m = "<part id=\"P1\"><measure><attributes><divisions>99999999999</divisions><time><beats>" + beats +
                  "</beats><beat-type>4</beat-type></time><key><fifths>-99999999999</fifths></key></attributes>";
  for (int i = 0; i < n; ++i) m += std::string("<note>") + kNotes[i % 6] + "</note>" + (i % 7 == 0 ? kNote : "");
  return Xml(m + "</measure></part>");
}

// n notes of 64 whole notes each, which the builder writes as many tied symbols; and rests as long.
std::string XmlLongValues(int n) {
  std::string m = "<part id=\"P1\"><measure>" + kAttributes;
  for (int i = 0; i < n; ++i)
    m += i % 2 ? "<note><rest/><duration>256</duration></note>" : "<note>" + kPitch + "<duration>255</duration></note>";
  return Xml(m + "</measure></part>");
}

// n notes in rows that end in a carriage return alone.
std::string SymbTrCarriageReturns(int n) {
  std::string text = kSymbTrHeader;
  for (int i = 0; i < n; ++i)
    text += std::to_string(i + 1) + "\t9\tLa4\tA4\t305\t305\t1\t4\t500\t95\t96\t.\t" + std::to_string((i + 1) / 4) +
            ((i + 1) % 4 ? ".5" : "") + "\r";
  return text;
}

// n grace notes before one note.
std::string XmlManyGraces(int n) {
  std::string m = "<part id=\"P1\"><measure>" + kAttributes;
  for (int i = 0; i < n; ++i) m += "<note><grace/>" + kPitch + "</note>";
  return Xml(m + kNote + "</measure></part>");
}

}  // namespace

void PrintTo(const HostileScore& g, std::ostream* out) { *out << g.name; }

const std::vector<HostileScore> kHostileScores = {
    {"symbtr-previous-measure-again", ScoreFormat::SymbTr, SymbTrRepeats, 4000},
    {"symbtr-long-rows", ScoreFormat::SymbTr, SymbTrLongRows, 20000},
    {"symbtr-huge-numbers", ScoreFormat::SymbTr, SymbTrHugeNumbers, 5000},
    {"symbtr-carriage-returns", ScoreFormat::SymbTr, SymbTrCarriageReturns, 5000},
    {"musicxml-chords-behind-graces", ScoreFormat::MusicXml, XmlChordsBehindGraces, 2000},
    {"musicxml-many-graces", ScoreFormat::MusicXml, XmlManyGraces, 5000},
    {"musicxml-many-voices", ScoreFormat::MusicXml, XmlManyVoices, 5000},
    {"musicxml-many-measures", ScoreFormat::MusicXml, XmlManyMeasures, 5000},
    {"musicxml-many-parts", ScoreFormat::MusicXml, XmlManyParts, 2000},
    {"musicxml-deep-nesting", ScoreFormat::MusicXml, XmlDeepNesting, 5000},
    {"musicxml-long-key", ScoreFormat::MusicXml, XmlLongKey, 2000},
    {"musicxml-bad-numbers", ScoreFormat::MusicXml, XmlBadNumbers, 3000},
    {"musicxml-long-values", ScoreFormat::MusicXml, XmlLongValues, 1000},
};
