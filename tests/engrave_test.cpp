// The engraving: the model built from the note text as written, its LilyPond text for each kind of
// symbol, the pages LilyPond makes of the examples (with their point-and-click links), the MusicXML
// export (its alterations, its validity against the MusicXML 4.0 schema, and the import of it giving
// the note text back), and nuv-cli engrave and export with LilyPond missing, failing or too slow.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ImportText.h"
#include "engrave/LilypondText.h"
#include "engrave/MusicXmlText.h"
#include "import/ScoreImport.h"
#include "platform/os/Lilypond.h"
#include "score/Symbols.h"
#include "score/UsulCatalogue.h"
#include "support/Cli.h"
#include "support/NoteText.h"

namespace {

using KeyPairs = std::vector<std::pair<int, int>>;

Score ScoreFrom(const KeyPairs& key, int num, int den, const std::string& line) {
  return ScoreOf(NoteFileBytes(key.empty() ? KeyPairs{{0, 0}} : key, num, den, line));
}

Engraving EngravingOf(const KeyPairs& key, int num, int den, const std::string& line, int usul1 = -1, int usul2 = -1,
                      int tempo2 = 0) {
  EngraveSettings settings;
  settings.usul1 = usul1;
  settings.usul2 = usul2;
  settings.tempo2 = tempo2;
  return BuildEngraving(ScoreFrom(key, num, den, line), settings);
}

std::string Example(const std::string& name) { return std::string(NUV_SOURCE_DIR) + "/examples/" + name; }

// The examples with the usuls examples/README.md names for them, as catalogue indices.
struct ExampleUsuls {
  std::string name;
  int usul1, usul2;
};
const std::vector<ExampleUsuls>& Examples() {
  static const std::vector<ExampleUsuls> examples = {{"aksak-hicaz.nta", 10, -1},  {"aksak-semai-nihavend.nta", 15, -1},
                                                     {"duyek-huseyni.nta", 8, -1}, {"sofyan-rast.nta", 2, -1},
                                                     {"sofyan-semai.nta", 2, 1},   {"yuruk-semai-ussak.nta", 4, -1}};
  return examples;
}
std::vector<std::string> ExampleNames() {
  std::vector<std::string> names;
  for (const ExampleUsuls& example : Examples()) names.push_back(example.name);
  return names;
}

Score ExampleScore(const std::string& name) { return ScoreOf(ReadFileBytes(Example(name))); }

// The note line of a note file as it is written (code page 1254, without its line end).
std::string NoteLineOf(const Score& score) { return std::string(score.note.text, score.note.length - 1); }

// The positions of the notes, rests and grace notes of a note line, found as a reader of the
// notation finds them: a duration digit before a letter or "?", a "0" before a letter.
std::vector<int> NotePositions(const std::string& line) {
  std::vector<int> positions;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const char c = line[i], next = line[i + 1];
    const bool letter = SymbolIndex(next, kNoteLetterSet) != 0;
    if ((SymbolIndex(c, kDurationSet) && (letter || next == '?')) || (c == '0' && letter)) {
      positions.push_back(static_cast<int>(i));
      ++i;
    }
  }
  return positions;
}

// ---- The model -----------------------------------------------------------------------------------

TEST(EngravingModel, AccidentalsAsWrittenAndAsTheySound) {
  // The sharp holds for do in both octaves until the bar line; it is written once.
  const Engraving e = EngravingOf({}, 3, 4, "#4d4u4d|4d2?|");
  ASSERT_EQ(e.bars.size(), 2u);
  const std::vector<EngravedNote>& first = e.bars[0].notes;
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].accidental, 3);
  for (const EngravedNote& note : first) EXPECT_EQ(note.alteration, 3);
  EXPECT_EQ(first[1].accidental, 0);
  EXPECT_EQ(first[2].accidental, 0);
  EXPECT_EQ(e.bars[1].notes[0].alteration, 0);
  // The key signature's alteration is in force and written nowhere; "=" writes the natural.
  const Engraving keyed = EngravingOf({{7, 4}}, 2, 4, "4t=4t|");
  EXPECT_EQ(keyed.bars[0].notes[0].alteration, 7);
  EXPECT_EQ(keyed.bars[0].notes[0].accidental, 0);
  EXPECT_EQ(keyed.bars[0].notes[1].alteration, 5);
  EXPECT_EQ(keyed.bars[0].notes[1].accidental, 5);
}

TEST(EngravingModel, LengthsGroupsAndPassedOverSymbols) {
  const Engraving e = EngravingOf({}, 2, 4, "(8d8r8m3 0s4f.|#4?8d5|");
  ASSERT_EQ(e.bars.size(), 2u);
  const std::vector<EngravedNote>& notes = e.bars[0].notes;
  ASSERT_EQ(notes.size(), 5u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(notes[i].triplet);
    EXPECT_EQ(notes[i].length, 32);  // an eighth's two thirds, in 384ths
  }
  EXPECT_TRUE(notes[0].slurStart);
  EXPECT_TRUE(notes[2].slurEnd);
  EXPECT_TRUE(notes[3].grace);
  EXPECT_EQ(notes[3].length, 0);
  EXPECT_EQ(notes[4].length, 144);  // a dotted quarter
  EXPECT_EQ(e.bars[0].length, 240);
  // "#" before a rest and "5" before no letter mean nothing; the rest and the eighth are kept.
  EXPECT_EQ(e.passedOver, (std::vector<int>{15, 20}));
  ASSERT_EQ(e.bars[1].notes.size(), 2u);
  EXPECT_EQ(e.bars[1].notes[0].letter, 0);
}

TEST(EngravingModel, BarSymbolsInARowAreOneBarLine) {
  const Engraving e = EngravingOf({}, 1, 4, "{4d|{4r}|4m}4f!|");
  ASSERT_EQ(e.bars.size(), 4u);
  EXPECT_TRUE(e.bars[0].repeatStart);
  EXPECT_EQ(e.bars[0].end, BarEnd::Single);
  EXPECT_TRUE(e.bars[1].repeatStart);
  EXPECT_EQ(e.bars[1].end, BarEnd::RepeatEnd);  // "}|": the repeat's end
  EXPECT_FALSE(e.bars[2].repeatStart);
  EXPECT_EQ(e.bars[2].end, BarEnd::RepeatEnd);
  EXPECT_EQ(e.bars[3].end, BarEnd::Fine);
}

TEST(EngravingModel, SegnoCodaAndTheirPlaces) {
  // «A|»B|«»C|: the segno opens A, to coda ends A, the dal segno ends B and the coda opens C.
  const Engraving e = EngravingOf({}, 1, 4,
                                  "\xAB"
                                  "4d|\xBB"
                                  "4r|\xAB\xBB"
                                  "4m|");
  ASSERT_EQ(e.bars.size(), 3u);
  const auto kinds = [](const EngravedBar& bar) {
    std::vector<SignKind> k;
    for (const EngravedSign& s : bar.signs) k.push_back(s.kind);
    return k;
  };
  EXPECT_EQ(kinds(e.bars[0]), (std::vector<SignKind>{SignKind::Segno, SignKind::ToCoda}));
  EXPECT_EQ(e.bars[0].signs[1].at, 1);
  EXPECT_EQ(kinds(e.bars[1]), (std::vector<SignKind>{SignKind::DalSegno}));
  EXPECT_EQ(kinds(e.bars[2]), (std::vector<SignKind>{SignKind::Coda}));
  EXPECT_EQ(e.bars[2].signs[0].at, 0);
}

TEST(EngravingModel, EachBarTakesTheUsulOfItsKind) {
  // Bars of 4/4 and of 3/4: Sofyan (2) and Semâî (1); the notes after the last bar line have none.
  const Engraving e = EngravingOf({}, 4, 4, "1d|2d4d|1d|4d", 2, 1);
  ASSERT_EQ(e.bars.size(), 4u);
  EXPECT_EQ(e.bars[0].usul, 2);
  EXPECT_EQ(e.bars[1].usul, 1);
  EXPECT_EQ(e.bars[1].usulSide, 2);
  EXPECT_EQ(e.bars[2].usul, 2);
  EXPECT_EQ(e.bars[3].usul, -1);
  const Engraving none = EngravingOf({}, 4, 4, "1d|2d4d|", 2, -1);
  EXPECT_EQ(none.bars[1].usul, -1);
}

TEST(EngravingModel, StrokesFillTheBarOrAreCutAtItsEnd) {
  // Sofyan, a2 b1 x1, in quarter beats: 192 + 96 + 96 of a whole note's 384.
  const auto strokes = [](int barLength) {
    std::string text;
    for (const EngravedStroke& s : StrokesOfBar(2, 4, barLength))
      text += (s.rest ? std::string("rest") : std::string(1, s.letter)) + std::to_string(s.length) + " ";
    return text;
  };
  EXPECT_EQ(strokes(384), "a192 b96 x96 ");
  EXPECT_EQ(strokes(288), "a192 b96 ");
  EXPECT_EQ(strokes(240), "a192 b48 ");
  EXPECT_EQ(strokes(480), "a192 b96 x96 rest96 ");
  EXPECT_TRUE(StrokesOfBar(-1, 4, 384).empty());
  EXPECT_TRUE(StrokesOfBar(kUsulCount, 4, 384).empty());
  // The loudest stroke sounds both drums.
  EXPECT_EQ(StrokeStrength('g'), 3);
  EXPECT_TRUE(StrokeLow('g') && StrokeHigh('g'));
  EXPECT_TRUE(StrokeLow('a') && !StrokeHigh('a'));
  EXPECT_TRUE(!StrokeLow('z') && StrokeHigh('z'));
}

// ---- The LilyPond text, a fixture per kind of symbol ----------------------------------------------

struct LyCase {
  const char* name;
  KeyPairs key;
  int num, den;
  std::string line;
  std::vector<std::string> present;
  std::vector<std::string> absent = {};
  int usul1 = -1, usul2 = -1, tempo2 = 0;
};

std::vector<LyCase> LyCases() {
  std::vector<LyCase> cases;
  // Each accidental forced where written, held unwritten on the same step an octave up, and gone
  // after the bar line.
  const struct {
    char symbol;
    const char* pitch;
  } accidentals[] = {{'$', "cbm"}, {'*', "ck"}, {'#', "cb"}, {'+', "cc"}, {'-', "cfc"}, {'b', "cfb"}, {'B', "cfk"}};
  for (const auto& a : accidentals)
    cases.push_back({"Accidental",
                     {},
                     2,
                     4,
                     std::string(1, a.symbol) + "4d4u|4d4?|",
                     {std::string(a.pitch) + "''!4 " + a.pitch + "'''4 ", "c''4 r4"}});
  cases.push_back({"Natural", {{7, 5}}, 2, 4, "4d=4d|", {"cfb''4 c''!4 "}});
  // Without an usul no kudüm staff; with one, its strokes.
  cases.push_back({"NoUsul", {}, 2, 4, "4d4r|", {"\\new Staff \\melody\n  >>"}, {"DrumStaff"}});
  cases.push_back({"Usul", {}, 2, 4, "4d4r|", {"\\new DrumStaff", "bd4-> tomh4"}, {}, 0});
  cases.push_back({"Triplet", {}, 2, 4, "(8d8r8m3 4?|", {"\\tuplet 3/2 { c''8( d''8 e''8) } r4"}});
  // Two groups in a row are two tuplets, each with its slur.
  cases.push_back({"TripletsInARow",
                   {},
                   2,
                   4,
                   "(8d8r8m3(7f7s7l38?|",
                   {"\\tuplet 3/2 { c''8( d''8 e''8) } \\tuplet 3/2 { f''16( g''16 a''16) } r8"}});
  cases.push_back({"Grace", {}, 2, 4, "#0r4d 4?|", {"\\grace { db''!16 } c''4 r4"}});
  cases.push_back(
      {"GraceInATriplet", {}, 2, 4, "(8d0m8r8m3 4?|", {"\\tuplet 3/2 { c''8( \\grace { e''16 } d''8 e''8) }"}});
  cases.push_back({"Slur", {}, 2, 4, "(4d4r)|", {"c''4( d''4) "}});
  cases.push_back({"DotsAndRests", {}, 2, 4, "4d.8?|2?|", {"c''4. r8 ", "r2 "}});
  cases.push_back({"Repeat", {}, 2, 4, "{4d4r|4m4f}4s4l|", {"\\bar \".|:\" c''4", "\\bar \":|.\""}});
  cases.push_back({"RepeatsBackToBack", {}, 2, 4, "{4d4r}{4m4f}|", {":|.|:"}});
  cases.push_back({"Endings",
                   {},
                   2,
                   4,
                   "{4d4r|[1.\"4m4f]}[2.\"4s4l]|",
                   {"#'((volta \"1.\")) e''4", "#'((volta #f) (volta \"2.\")) g''4",
                    "\\bar \"|.\"\n  \\set Score.repeatCommands = #'((volta #f))"}});
  cases.push_back({"SegnoAndCoda",
                   {},
                   2,
                   4,
                   "\xAB"
                   "4d4r|\xBB"
                   "4m4f|\xAB\xBB"
                   "4s4l|",
                   {"\\segnoMark \\default c''4", "\\jump \\markup { \"To Coda\"", "\\jump \"D.S.\"",
                    "\\codaMark \\default g''4"}});
  cases.push_back({"RepeatAtTheStart", {}, 2, 4, "{4d4r}4m4f|", {"  \\bar \".|:\" c''4 d''4 \\bar \":|.\""}});
  cases.push_back({"FineBeforeARepeat", {}, 2, 4, "4d4r!{4m4f}", {"\\bar \".|:\" \\textEndMark"}});
  cases.push_back({"ToCodaAlone", {}, 2, 4, "4d4r\xBB|4m4f|", {"d''4 \\jump \\markup { \"To Coda\""}, {"codaMark"}});
  cases.push_back({"Fine",
                   {},
                   2,
                   4,
                   "\xAB"
                   "4d4r!4m4f|\xAB",
                   {"\\textEndMark \\markup \\italic \"Fine\""}});
  cases.push_back(
      {"DivisionInALongUsul", {}, 16, 8, "4d4r/4m4f/4s4l/4t4u|", {"d''4 \\bar \"!\" e''4"}, {"\\bar \"|\""}});
  cases.push_back(
      {"SecondUsul",
       {},
       4,
       4,
       "1d|2d4d|1d|",
       {"\\time 3/4 \\tempo 4 = 60 c''2^\\markup \\bold \"Semâî\"",
        "\\time 4/4 \\tempo 4 = 90 c''1^\\markup \\bold \"Sofyan\"", "bd2-> bd4 tomh4", "bd4-> tomh4 tomh4"},
       {},
       2,
       1,
       60});
  // The key signature of each kind of accidental, on do; "=" in a key signature is none.
  const char* const alterations[] = {"BUYUKMUCENNEB", "KUCUK",      "BAKIYE",   "KOMA", "",
                                     "(- KOMA)",      "(- BAKIYE)", "(- KUCUK)"};
  for (int code = 1; code <= 8; ++code)
    cases.push_back(
        {"KeySignature",
         {{code, 5}},
         1,
         4,
         "4r|",
         {code == 5 ? std::string("keyAlterations = #`()") : std::string("(0 . ,") + alterations[code - 1] + ")"}});
  return cases;
}

TEST(LilypondText, EachKindOfSymbol) {
  for (const LyCase& c : LyCases()) {
    SCOPED_TRACE(std::string(c.name) + " " + c.line);
    const std::string ly = WriteLilypond(EngravingOf(c.key, c.num, c.den, c.line, c.usul1, c.usul2, c.tempo2)).text;
    for (const std::string& text : c.present) EXPECT_NE(ly.find(text), std::string::npos) << text << "\n" << ly;
    for (const std::string& text : c.absent) EXPECT_EQ(ly.find(text), std::string::npos) << text << "\n" << ly;
  }
}

// The second usul's bars in its own denominator, where the piece gives it one: 2/4 bars as 4/8.
TEST(LilypondText, SecondUsulsBarsInItsOwnDenominator) {
  for (const int den : {0, 8}) {
    SCOPED_TRACE(den);
    EngraveSettings settings;
    settings.meter2Den = den;
    const Engraving e = BuildEngraving(ScoreFrom({}, 4, 4, "1d|2d|1d|"), settings);
    const std::string ly = WriteLilypond(e).text, xml = WriteMusicXml(e);
    EXPECT_NE(ly.find(den == 8 ? "\\time 4/8 \\tempo" : "\\time 2/4 \\tempo"), std::string::npos) << ly;
    EXPECT_NE(
        xml.find(den == 8 ? "<beats>4</beats><beat-type>8</beat-type>" : "<beats>2</beats><beat-type>4</beat-type>"),
        std::string::npos);
  }
}

// A time signature whose bar is longer than an int counts (the sanitizer build fails on an overflow).
TEST(LilypondText, AMeterPastAnIntsRangeIsWritten) {
  const LilypondText ly = WriteLilypond(EngravingOf({}, 1215752191, 4, "4d|"));
  EXPECT_NE(ly.text.find("\\time 1215752191/4"), std::string::npos);
}

TEST(LilypondText, NoteMapPointsAtEachNoteInTextOrder) {
  const std::string line = "{4d(8r8m3|[1.\"0f4s.}[2.\"2?]|";
  const Score score = ScoreFrom({}, 2, 4, line);
  const LilypondText ly = WriteLilypond(BuildEngraving(score, {}));
  std::vector<int> mapped;
  std::vector<std::string> lines;
  for (size_t start = 0, end; start < ly.text.size(); start = end + 1) {
    end = ly.text.find('\n', start);
    lines.push_back(ly.text.substr(start, end - start));
  }
  for (const LilypondNote& note : ly.notes) {
    mapped.push_back(note.textPos);
    ASSERT_LE(note.line, static_cast<int>(lines.size()));
    const std::string& at = lines[static_cast<size_t>(note.line - 1)];
    // A pitch or a rest starts there.
    ASSERT_LT(static_cast<size_t>(note.column), at.size());
    EXPECT_NE(std::string("abcdefgr").find(at[static_cast<size_t>(note.column)]), std::string::npos) << at;
  }
  EXPECT_EQ(mapped, NotePositions(line));
}

TEST(LilypondText, DurationsTiedOverLengthsNoSymbolHolds) {
  EXPECT_EQ(LilypondDurations(384), (std::vector<std::string>{"1"}));
  EXPECT_EQ(LilypondDurations(240), (std::vector<std::string>{"2", "8"}));  // five eighths
  EXPECT_EQ(LilypondDurations(288), (std::vector<std::string>{"2."}));
  EXPECT_EQ(LilypondDurations(9), (std::vector<std::string>{"64."}));
  EXPECT_TRUE(LilypondDurations(1).empty());
}

// ---- LilyPond itself ------------------------------------------------------------------------------

// A folder of the test's own, removed with what LilyPond wrote into it.
class Folder {
 public:
  Folder() {
    std::string pattern = ::testing::TempDir() + "/engrave-XXXXXX";
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~Folder() {
    if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// The LilyPond text run to one SVG page in `folder`; the run, for its messages.
LilypondRun EngraveSvg(const LilypondText& ly, const std::string& folder) {
  WriteFile(folder + "/score.ly", ly.text + "\\paper { page-breaking = #ly:one-page-breaking }\n");
  return RunLilypond({"--loglevel=WARNING", "--svg", "-o", "score", "score.ly"}, folder, 300);
}

bool LilypondInstalled() {
  Folder folder;
  const LilypondRun run = RunLilypond({"--version"}, folder.Path(), 60);
  return run.started;
}

TEST(Lilypond, EveryExampleEngravesWithoutAMessage) {
  if (!LilypondInstalled()) GTEST_SKIP() << "lilypond is not installed (no lilypond on PATH)";
  for (const ExampleUsuls& example : Examples()) {
    SCOPED_TRACE(example.name);
    Folder folder;
    EngraveSettings settings;
    settings.usul1 = example.usul1;
    settings.usul2 = example.usul2;
    const LilypondRun run =
        EngraveSvg(WriteLilypond(BuildEngraving(ExampleScore(example.name), settings)), folder.Path());
    EXPECT_TRUE(run.Succeeded()) << run.messages;
    // Not even a warning: a failed bar check or a stray sign would be one.
    EXPECT_EQ(run.messages, "");
    struct stat info = {};
    EXPECT_EQ(stat((folder.Path() + "/score.svg").c_str(), &info), 0);
  }
}

// The point-and-click links of the SVG that land on notes of the melody: the note text positions
// of the notes they name, in the order of the text.
TEST(Lilypond, SvgLinksAreTheNotesOfTheText) {
  if (!LilypondInstalled()) GTEST_SKIP() << "lilypond is not installed (no lilypond on PATH)";
  const struct {
    std::string name;
    Score score;
  } pieces[] = {{"aksak-hicaz.nta", ExampleScore("aksak-hicaz.nta")},
                {"yuruk-semai-ussak.nta", ExampleScore("yuruk-semai-ussak.nta")},
                {"fixture", ScoreFrom({{7, 4}}, 2, 4, "{#0d4r(8m8f8s3|[1.\"4?4t]}[2.\"2l]|")}};
  for (const auto& piece : pieces) {
    SCOPED_TRACE(piece.name);
    Folder folder;
    const LilypondText ly = WriteLilypond(BuildEngraving(piece.score, {}));
    const LilypondRun run = EngraveSvg(ly, folder.Path());
    ASSERT_TRUE(run.Succeeded()) << run.messages;
    std::ifstream in(folder.Path() + "/score.svg");
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::pair<int, int>> links;
    const std::regex link("textedit://[^\"]*score\\.ly:([0-9]+):([0-9]+):");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), link); it != std::sregex_iterator(); ++it)
      links.insert({std::stoi((*it)[1]), std::stoi((*it)[2])});
    std::vector<int> linked;
    for (const LilypondNote& note : ly.notes)
      if (links.count({note.line, note.column})) linked.push_back(note.textPos);
    EXPECT_EQ(linked, NotePositions(NoteLineOf(piece.score)));
  }
}

// ---- MusicXML -----------------------------------------------------------------------------------

TEST(MusicXml, AlterationsInCommasOfFiftyThreeToTheOctave) {
  const std::string expected[9] = {"", "1.8113", "1.1321", "0.9057", "0.2264", "", "-0.2264", "-0.9057", "-1.1321"};
  for (int code = 0; code <= 8; ++code) EXPECT_EQ(AlterText(code), expected[code]) << code;
}

TEST(MusicXml, EachAccidentalByItsNameAndAlteration) {
  const struct {
    char symbol;
    const char* alter;
    const char* accidental;
  } cases[] = {{'$', "1.8113", "<accidental>slash-sharp</accidental>"},
               {'*', "1.1321", "<accidental>slash-quarter-sharp</accidental>"},
               {'#', "0.9057", "<accidental>sharp</accidental>"},
               {'+', "0.2264", "<accidental smufl=\"accidentalKomaSharp\">other</accidental>"},
               {'-', "-0.2264", "<accidental smufl=\"accidentalKomaFlat\">other</accidental>"},
               {'b', "-0.9057", "<accidental>slash-flat</accidental>"},
               {'B', "-1.1321", "<accidental smufl=\"accidentalKucukMucennebFlat\">other</accidental>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    const std::string xml = WriteMusicXml(EngravingOf({}, 2, 4, std::string(1, c.symbol) + "4d4u|"));
    // The first do with its accidental, the do an octave up altered the same, unwritten.
    EXPECT_NE(xml.find(std::string("<step>C</step><alter>") + c.alter + "</alter><octave>5</octave>"),
              std::string::npos);
    EXPECT_NE(xml.find(std::string("<step>C</step><alter>") + c.alter + "</alter><octave>6</octave>"),
              std::string::npos);
    EXPECT_NE(xml.find(c.accidental), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<accidental"), xml.rfind("<accidental"));
  }
  const std::string keyed = WriteMusicXml(EngravingOf({{7, 4}, {3, 1}}, 2, 4, "4t4f|"));
  EXPECT_NE(keyed.find("<key><key-step>B</key-step><key-alter>-0.9057</key-alter><key-accidental>slash-flat"
                       "</key-accidental><key-step>F</key-step><key-alter>0.9057</key-alter><key-accidental>sharp"
                       "</key-accidental></key>"),
            std::string::npos)
      << keyed;
}

// Two triplet groups in a row are two tuplets; notes of one pitch under a slur are tied.
TEST(MusicXml, TupletsOfEachGroupAndTiesUnderASlur) {
  const auto count = [](const std::string& xml, const std::string& what) {
    int n = 0;
    for (size_t at = xml.find(what); at != std::string::npos; at = xml.find(what, at + 1)) ++n;
    return n;
  };
  const std::string triplets = WriteMusicXml(EngravingOf({}, 2, 4, "(8d8r8m3(7f7s7l38?|"));
  EXPECT_EQ(count(triplets, "<tuplet type=\"start\""), 2);
  EXPECT_EQ(count(triplets, "<tuplet type=\"stop\""), 2);
  const std::string tied = WriteMusicXml(EngravingOf({}, 3, 4, "(2d8d)8?|(4d4r)4r|"));
  EXPECT_EQ(count(tied, "<tie type=\"start\"/>"), 1) << tied;
  EXPECT_EQ(count(tied, "<tied type=\"stop\"/>"), 1);
  EXPECT_EQ(count(tied, "<slur type=\"start\""), 2);
}

// What the piece is, and the second usul's time signature, come back from the export.
TEST(MusicXml, WhatThePieceIsAndTheSecondMeterComeBack) {
  EngraveSettings settings;
  settings.title = "Yıllar Sonra";
  settings.composer = "Bestekâr, Bir";
  settings.makam = "Hicâz";
  settings.form = "Şarkı";
  settings.usul1 = 2;
  settings.tempo2 = 70;
  settings.meter2Den = 8;
  const std::string xml = WriteMusicXml(BuildEngraving(ScoreFrom({}, 4, 4, "1d|2d|1d|"), settings));
  EXPECT_NE(xml.find("<creator type=\"composer\">Bestekâr, Bir</creator>"), std::string::npos);
  const ImportResult back = ImportScoreBytes(xml, ScoreFormat::MusicXml);
  ASSERT_FALSE(back.error);
  EXPECT_EQ(back.score.title, settings.title);
  EXPECT_EQ(back.score.composer, settings.composer);
  EXPECT_EQ(back.score.makam, settings.makam);
  EXPECT_EQ(back.score.form, settings.form);
  EXPECT_EQ(back.score.tempo2, 70);
  EXPECT_EQ(back.score.meter2Beats, 4);
  EXPECT_EQ(back.score.meter2BeatType, 8);
}

TEST(MusicXml, SignsAndTheKudumPart) {
  const std::string xml = WriteMusicXml(EngravingOf({}, 2, 4,
                                                    "{4d4r|[1.\"4m4f]}[2.\"4s4l]|\xAB"
                                                    "4d4r|\xBB"
                                                    "4m4f!\xAB\xBB"
                                                    "4s4l|",
                                                    0));
  for (const char* element :
       {"<repeat direction=\"forward\"/>", "<repeat direction=\"backward\"/>", "<ending number=\"1\" type=\"start\">1.",
        "<ending number=\"1\" type=\"stop\"/>", "<ending number=\"2\" type=\"start\">2.", "<segno/>",
        "<sound segno=\"segno\"/>", "<sound tocoda=\"coda\"/>", "<sound dalsegno=\"segno\"/>", "<coda/>",
        "<sound fine=\"yes\"/>", "<words>Usul: Nîm Sofyan</words>", "<sound tempo=\"90\"/>", "<part id=\"P2\">",
        "<sign>percussion</sign>", "<display-step>E</display-step>", "<display-step>G</display-step>", "<accent/>"})
    EXPECT_NE(xml.find(element), std::string::npos) << element;
  // As many measures in each part.
  const size_t kudum = xml.find("<part id=\"P2\">");
  const auto count = [&](size_t from, size_t to) {
    int n = 0;
    for (size_t at = xml.find("<measure ", from); at < to; at = xml.find("<measure ", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(0, kudum), 6);
  EXPECT_EQ(count(kudum, xml.size()), 6);
}

// The schema beside the project, as the shared folder holds it for the main tree and its worktrees.
std::string SchemaFolder() {
  for (const char* up : {"/../shared", "/../../shared"}) {
    const std::string folder = std::string(NUV_SOURCE_DIR) + up + "/musicxml-4.0-schema";
    struct stat info = {};
    if (stat((folder + "/musicxml.xsd").c_str(), &info) == 0) return folder;
  }
  return "";
}

// xmllint's verdict on the file: empty when it validates.
std::string SchemaFaults(const std::string& path) {
  const std::string folder = SchemaFolder();
  const std::string command = "XML_CATALOG_FILES='" + folder + "/catalog.xml' xmllint --noout --nonet --schema '" +
                              folder + "/musicxml.xsd' '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = pipe ? pclose(pipe) : -1;
  return status == 0 ? "" : out.empty() ? "xmllint failed" : out;
}

TEST(MusicXml, ExportsValidateAgainstTheSchema) {
  if (SchemaFolder().empty()) GTEST_SKIP() << "the MusicXML 4.0 schema is not beside the project (../shared)";
  if (std::system("command -v xmllint >/dev/null") != 0) GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
  Folder folder;
  std::vector<std::pair<std::string, std::string>> exports;
  for (const ExampleUsuls& example : Examples()) {
    EngraveSettings settings;
    settings.usul1 = example.usul1;
    settings.usul2 = example.usul2;
    settings.tempo2 = 70;
    exports.emplace_back(example.name, WriteMusicXml(BuildEngraving(ExampleScore(example.name), settings)));
  }
  for (const LyCase& c : LyCases())
    exports.emplace_back(std::string(c.name) + " " + c.line,
                         WriteMusicXml(EngravingOf(c.key, c.num, c.den, c.line, c.usul1, c.usul2, c.tempo2)));
  for (size_t i = 0; i < exports.size(); ++i) {
    SCOPED_TRACE(exports[i].first);
    const std::string path = folder.Path() + "/" + std::to_string(i) + ".musicxml";
    WriteFile(path, exports[i].second);
    EXPECT_EQ(SchemaFaults(path), "");
  }
}

// The note text the MusicXML reader makes of the export.
struct Back {
  std::string error, line;
  int keySig[7];
  int num, den;
};
Back Reimported(const Score& score, const EngraveSettings& settings = {}) {
  const ImportResult result = ImportScoreBytes(WriteMusicXml(BuildEngraving(score, settings)), ScoreFormat::MusicXml);
  Back back{result.error ? ImportFaultText(result.error) : "",
            std::string(result.score.file.Text()),
            {},
            result.score.file.meterNum,
            result.score.file.meterDen};
  std::copy_n(std::begin(result.score.file.keySig), 7, back.keySig);  // the seven note steps, not the spare slot
  return back;
}

void ExpectSamePiece(const Score& score, const Back& back) {
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.line, NoteLineOf(score));
  EXPECT_EQ(back.num, score.note.meterNum);
  EXPECT_EQ(back.den, score.note.meterDen);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(back.keySig[i], score.note.keySig[i]) << "step " << i;
}

TEST(MusicXmlRoundTrip, FixturesComeBackAsWritten) {
  const struct {
    KeyPairs key;
    int num, den;
    std::string line;
  } cases[] = {
      {{}, 2, 4, "$4d*4r|#4m+4f|-4s4l|b4t4u|B4v4q|"},
      {{{7, 4}, {3, 1}}, 9, 8, "4L4T4d8r8d8T|=4t8f4r4?4r.|"},
      {{{8, 6}}, 2, 4, "4r=4r|4v4R|"},
      {{}, 2, 4, "(8d8r8m34?|0r4d4r|4d.8?|"},
      {{}, 3, 4, "(2d8d)8?|4d4r4m|"},
      {{}, 2, 4, "{4d4r|[1.\"4m4f]}[2.\"4s4l]|"},
      {{},
       2,
       4,
       "\xAB"
       "4d4r|\xBB"
       "4m4f|\xAB\xBB"
       "4s4l|"},
      {{},
       2,
       4,
       "\xAB"
       "4d4r!4m4f|\xAB"
       "4s4l|"},
      {{}, 4, 4, "1d|2d4d|1d|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Score score = ScoreFrom(c.key, c.num, c.den, c.line);
    ExpectSamePiece(score, Reimported(score));
  }
}

TEST(MusicXmlRoundTrip, ExamplesComeBackAsWritten) {
  for (const std::string& name : ExampleNames()) {
    SCOPED_TRACE(name);
    const Score score = ExampleScore(name);
    if (name == "yuruk-semai-ussak.nta") {
      // Its dal segno stands before the last bar line; MusicXML has it at the bar line, and the
      // import writes it after: "4L.4L.«|" comes back "4L.4L.|«", which plays the same.
      std::string line = NoteLineOf(score);
      const size_t at = line.rfind("\xAB|");
      ASSERT_NE(at, std::string::npos);
      line.replace(at, 2, "|\xAB");
      EXPECT_EQ(Reimported(score).line, line);
      continue;
    }
    ExpectSamePiece(score, Reimported(score));
  }
}

// ---- nuv-cli engrave and export -----------------------------------------------------------------

// A stand-in for lilypond on a PATH of its own: a shell script with this body.
std::string FakeLilypond(const Folder& folder, const std::string& body) {
  const std::string path = folder.Path() + "/lilypond";
  WriteFile(path, "#!/bin/sh\n" + body + "\n");
  chmod(path.c_str(), 0755);
  return "PATH='" + folder.Path() + ":/usr/bin:/bin'";
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CliEngrave, WritesTheLilypondTextWithTheChosenUsul) {
  Folder folder;
  const std::string out = folder.Path() + "/hicaz.ly";
  const CliResult result =
      RunCli({"engrave", Example("aksak-hicaz.nta"), "-o", out, "--usul1", "Evfer", "--tempo1", "120"});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string ly = Contents(out);
  EXPECT_NE(ly.find("\\bold \"Evfer\""), std::string::npos);
  EXPECT_NE(ly.find("\\tempo 4 = 120"), std::string::npos);
  // Evfer's strokes a2 b1 x1 a2 x1 y2 in eighths.
  EXPECT_NE(ly.find("bd4-> bd8 tomh8 bd4-> tomh8 tomh4 "), std::string::npos) << ly;
}

TEST(CliEngrave, WithoutLilypondOneLineAndNothingWritten) {
  Folder folder;
  const std::string out = folder.Path() + "/piece.pdf";
  const CliResult result = RunCli({"engrave", Example("sofyan-rast.nta"), "-o", out}, "PATH=/nonexistent");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_NE(result.err.find("lilypond kurulu değil"), std::string::npos) << result.err;
  EXPECT_NE(access(out.c_str(), F_OK), 0);
}

TEST(CliEngrave, LilypondsFailureAndTimeLimitAreToldAndTheOutputKept) {
  const struct {
    const char* body;
    const char* environment;
    const char* told;
  } cases[] = {{"echo 'score.ly:3:1: error: something broke'; exit 1", "", "something broke"},
               {"exec sleep 600", "NUV_LILYPOND_TIMEOUT=1", "1 saniyede bitmedi"},
               {"exit 0", "", "lilypond svg dosyası yazmadı"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Folder folder;
    const std::string out = folder.Path() + "/piece.svg";
    WriteFile(out, "kept");
    const CliResult result =
        RunCli({"engrave", Example("sofyan-rast.nta"), "-o", out}, FakeLilypond(folder, c.body) + " " + c.environment);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.told), std::string::npos) << result.err;
    EXPECT_EQ(Contents(out), "kept");
  }
}

TEST(CliEngrave, UsageErrors) {
  Folder folder;
  const std::string example = Example("sofyan-rast.nta");
  const std::vector<std::vector<std::string>> cases = {
      {"engrave", example, "-o", folder.Path() + "/x.doc"},
      {"engrave", example},
      {"engrave", example, "-o", folder.Path() + "/x.ly", "--usul1", "no such usul"},
      {"engrave", example, "-o", folder.Path() + "/x.ly", "--tempo1", "2"},
      {"export", example, "-o", folder.Path() + "/x.pdf"},
      {"export", example, "-o", example + ".musicxml", "--bogus"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments.back());
    EXPECT_EQ(RunCli(arguments).status, 2);
  }
}

TEST(CliExport, MusicXmlAndMxlImportBackToTheNoteFile) {
  Folder folder;
  for (const char* extension : {".musicxml", ".mxl"}) {
    SCOPED_TRACE(extension);
    const std::string out = folder.Path() + "/rast" + extension, back = folder.Path() + "/back.nta";
    const CliResult exported = RunCli({"export", Example("sofyan-rast.nta"), "-o", out});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const CliResult imported = RunCli({"import", out, "-o", back});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const Score original = ExampleScore("sofyan-rast.nta"), again = ScoreOf(Contents(back));
    EXPECT_EQ(NoteLineOf(again), NoteLineOf(original));
  }
}

}  // namespace
