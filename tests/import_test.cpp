// Scores of other formats into note text: the MusicXML and SymbTr readers on the fixtures of
// tests/data/import/, the builder's spellings and values, and the read command with such a score:
// the usul it names selected, its tempo shown, what was approximated told.
#include <cmath>

#include "app/ImportText.h"
#include "app/ScoreRead.h"
#include "import/MusicXmlReader.h"
#include "import/ScoreImport.h"
#include "score/NameMatch.h"
#include "score/Pitch.h"
#include "support/Played.h"

namespace {

std::string ImportPath(const std::string& name) { return DataPath("import/" + name); }

ImportResult Import(const std::string& name, int part = 0) {
  const std::string path = ImportPath(name);
  return ImportScoreFile(path, FormatOfPath(path), part);
}

// The note file of a fixture, header lines joined by blanks as a musician reads them.
std::string NoteFileOf(const ImportResult& result) {
  std::string bytes = NoteFileBytes(result.score.file);
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

struct ImportCase {
  const char* fixture;
  std::string noteFile;  // header and note text
  std::string message;   // what was approximated
};
void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.fixture; }

// Each is worked out by hand from the fixture's comments and the letters' pitches (a written A4 is
// Nuv's "L"); « and » are the code page's 0xAB and 0xBB.
const std::vector<ImportCase> kImportCases = {
    // B a bakiye flat in the key; each accidental name on F, E, B and C, a natural against the key,
    // a quarter tone read as two commas (32.8 cents from Nuv's nearest: told), a quarter of a sharp.
    {"accidentals.musicxml", "0 7 4 4 4 4T=4T-4T4L|+4F*4F$4F#4F|+4Rb4M$4d+4d| ",
     "Nota yaklasik okundu: 2 ariza bir komadan fazla yuvarlandi.\n"},
    // A pickup after a rest, a dotted quarter, a triplet, the top note of a chord, a tie across the
    // bar line, the last of two grace notes, quintuplets on the 1/64 grid, 5/16 + 3/16 under one
    // slur, a short last measure; the second voice and the chord's lower note left out.
    {"rhythm.musicxml", "0 0 0 2 4 4?4S|4L.8T|(8d8r8d34r|(2L|8L)0T8L4?|5S.5F.7M5F.5S.4L|(4S7S8S.)|4F4?| ",
     "Nota yaklasik okundu: 1 nota bagli notalara bölündü, 5 süre 1/64'e yuvarlandi, 1 süsleme notasi atildi, "
     "2 akor ya da ikinci ses notasi atildi, 2 ölcü suslarla tamamlandi.\n"},
    {"rhythm.mxl", "0 0 0 2 4 4?4S|4L.8T|(8d8r8d34r|(2L|8L)0T8L4?|5S.5F.7M5F.5S.4L|(4S7S8S.)|4F4?| ",
     "Nota yaklasik okundu: 1 nota bagli notalara bölündü, 5 süre 1/64'e yuvarlandi, 1 süsleme notasi atildi, "
     "2 akor ya da ikinci ses notasi atildi, 2 ölcü suslarla tamamlandi.\n"},
    // First and second endings of a repeat; segno, to coda, dal segno with the coda behind it.
    {"repeats.musicxml",
     "0 0 0 2 4 {2d|[1.\"2r]}[2.\"2m]|\xAB"
     "2F|\xBB"
     "2S|\xAB\xBB"
     "2L| ",
     ""},
    {"fine.musicxml",
     "0 0 0 2 4 2d|\xAB"
     "2r!2m|\xAB ",
     ""},
    // The first part with notes; the third part's note is counted.
    {"two-parts.musicxml", "0 0 0 3 4 4L4T4d| ", "Nota yaklasik okundu: 1 akor ya da ikinci ses notasi atildi.\n"},
    // SymbTr: a grace note (8), the measure again (35), an ornament (12) as its note, a change of
    // usul (51) to 3/4, a rest, Fa a bakiye sharp.
    {"usul-change.txt", "0 0 0 2 4 4L-0T4d|4L-0T4d|2r|-4T4?#4f|2s.| ", ""},
};

class ImportFixture : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportFixture, BecomesTheNoteFileWorkedOutForIt) {
  const ImportCase& c = GetParam();
  const ImportResult result = Import(c.fixture);
  ASSERT_FALSE(result.error) << ImportFaultText(result.error);
  EXPECT_EQ(NoteFileOf(result), c.noteFile);
  EXPECT_EQ(ApproximationText(result.score.approximations), c.message);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ImportFixture, ::testing::ValuesIn(kImportCases));

TEST(Import, ChosenPartAndWhatTheSourceNames) {
  const ImportResult third = Import("two-parts.musicxml", 3);
  ASSERT_FALSE(third.error) << ImportFaultText(third.error);
  EXPECT_EQ(third.score.file.text, "2R.|");  // D4 three quarters long

  const ImportResult rhythm = Import("rhythm.musicxml");
  EXPECT_EQ(rhythm.score.title, "Ritim");
  EXPECT_EQ(rhythm.score.usul1, "Nîmsofyan");
  EXPECT_EQ(rhythm.score.tempo1, 80);

  // SymbTr's tempo from the notes' milliseconds: a quarter of 500 ms, then of 250 ms after the change.
  const ImportResult change = Import("usul-change.txt");
  EXPECT_EQ(change.score.usul1, "Nîmsofyan");
  EXPECT_EQ(change.score.usul2, "Semâî");
  EXPECT_EQ(change.score.tempo1, 120);
  EXPECT_EQ(change.score.tempo2, 240);
}

TEST(Import, RefusesWhatIsNoScoreWithAMessageNamingIt) {
  const struct {
    const char* fixture;
    int part;
    std::string error;
  } cases[] = {
      {"truncated.musicxml", 0, "MusicXML dosyasi bozuk: Start-end tags mismatch (157. bayt).\n"},
      {"not-a-score.xml", 0, "Dosya bir MusicXML notasi degil: score-partwise yok.\n"},
      {"timewise.xml", 0, "Zaman sirali (timewise) MusicXML okunmuyor: yalniz partwise.\n"},
      {"no-notes.musicxml", 0, "MusicXML notasinin partisinde hic nota yok.\n"},
      {"two-parts.musicxml", 1, "MusicXML notasinin partisinde hic nota yok.\n"},
      {"two-parts.musicxml", 4, "MusicXML notasinda 4. parti yok.\n"},
      {"symbtr-named.xml", 0, "Dosyanin adi bir MusicXML notasi diyor, ama icerigi bir SymbTr notasina benziyor.\n"},
      {"not-symbtr.txt", 0,
       "Dosya bir SymbTr notasi degil: baslik satirinda Kod, Koma53, Pay ve Payda sütunlari yok.\n"},
      {"no-score.mxl", 0, "MXL arsivinde nota dosyasi yok.\n"},
      {"missing.musicxml", 0, "Nota dosyasi acilamadi.\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ImportFaultText(Import(c.fixture, c.part).error), c.error) << c.fixture;

  // A .mxl that is not an archive, and a score file named as a .mxl.
  EXPECT_EQ(ImportFaultText(ImportScoreBytes("not a zip", ScoreFormat::Mxl).error),
            "Dosya bir MXL (sikistirilmis MusicXML) notasi degil: zip arsivi okunamadi.\n");
  EXPECT_EQ(
      ImportFaultText(ImportScoreBytes(ReadFileBytes(ImportPath("rhythm.mxl")), ScoreFormat::MusicXml).error),
      "Dosyanin adi bir MusicXML notasi diyor, ama icerigi bir MXL (sikistirilmis MusicXML) notasina benziyor.\n");
  EXPECT_EQ(ImportFaultText(ImportScoreBytes("", ScoreFormat::SymbTr).error),
            "Dosya bir SymbTr notasi degil: baslik satirinda Kod, Koma53, Pay ve Payda sütunlari yok.\n");
}

// --- The builder ---

// A piece of one measure of 4/4 from notes.
ScorePiece OneMeasure(std::vector<PieceNote> notes) {
  ScorePiece piece;
  PieceMeasure m;
  m.beats = 4;
  m.beatType = 4;
  m.notes = std::move(notes);
  piece.measures.push_back(std::move(m));
  return piece;
}

PieceNote Note(double cents, Duration duration, int step = -1) {
  PieceNote n;
  n.cents = cents;
  n.duration = duration;
  n.step = step;
  return n;
}

PieceNote Rest(Duration duration) {
  PieceNote n;
  n.rest = true;
  n.duration = duration;
  return n;
}

TEST(NoteTextBuilder, PitchesOutsideTheRangeMoveByOctaves) {
  // C7 and C2 written: Nuv's C6 and C1, an octave above "q" and below "Q".
  const BuiltScore built = BuildNoteText(OneMeasure({Note(9600, kWhole / 2), Note(3600, kWhole / 2)}));
  EXPECT_EQ(built.file.text, "2u2D|");
  EXPECT_EQ(built.approximations.octavesMoved, 2);
}

TEST(NoteTextBuilder, RestsOnlyTakeWholeSixtyFourths) {
  // A triplet eighth, a triplet eighth rest, a triplet eighth, a half and a quarter: the rest gives
  // its third of a 64th to the note before it (12 + 3 + 2 192ths under a slur), and is 15 192ths
  // itself; the measure keeps its length.
  const Duration triplet = kWhole / 12;
  const BuiltScore built = BuildNoteText(OneMeasure(
      {Note(6900, triplet), Rest(triplet), Note(6900, triplet), Note(6900, kWhole / 2), Note(6900, kWhole / 4)}));
  EXPECT_EQ(built.file.text, "(7L6L)(6L37?6?(8L32L4L|");
  EXPECT_GT(built.approximations.valuesRounded, 0);
}

TEST(NoteTextBuilder, KeySignatureOnlyWhereAnAccidentalWritesIt) {
  ScorePiece piece = OneMeasure({Note(7100 - 90.6, kWhole, 6)});
  piece.key = {{6, -90.6}, {3, 300}};  // B a bakiye flat: "b"; F three semitones sharp: none does
  const BuiltScore built = BuildNoteText(piece);
  EXPECT_EQ(built.file.keySig[4], 7);
  EXPECT_EQ(built.file.keySig[1], 0);
  EXPECT_EQ(built.file.text, "1T|");
}

TEST(NoteTextBuilder, AnAccidentalHoldsForItsStepInEveryOctaveUntilTheBar) {
  ScorePiece piece = OneMeasure({Note(6600, kWhole / 4, 3), Note(7800, kWhole / 4, 3), Note(6500, kWhole / 2, 3)});
  PieceMeasure next;
  next.notes = {Note(6600, kWhole, 3)};
  piece.measures.push_back(next);
  // F#4, F#5 under the same sharp, F4 natural again, and after the bar line F# needs its sign again.
  EXPECT_EQ(BuildNoteText(piece).file.text, "#4F4f=2F|#1F|");
}

TEST(NoteTextBuilder, SpellingIsTheNearestAsNuvPlaysIt) {
  const struct {
    double cents;
    int step;
    int letter, accidental;
  } cases[] = {
      {5700, 5, 10, 0},          // A3: "L"
      {5400 - 9.4, 3, 8, 3},     // F#3 a bakiye sharp: "F#"
      {5300 + 45.3, 3, 8, 4},    // F3 two commas sharp, written on F: "F+"
      {5300 + 45.3, -1, 7, 1},   // the same with no letter given: E with "$" sounds a few cents nearer
      {5900 - 113.2, 6, 11, 8},  // B3 five commas flat: "TB"
  };
  for (const auto& c : cases) {
    const SpelledPitch spelled = NearestSpelling(c.cents, c.step);
    EXPECT_EQ(spelled.letter, c.letter) << c.cents;
    EXPECT_EQ(spelled.accidental, c.accidental) << c.cents;
  }
}

// The spellings' pitches are the renderer's: the key and bend of each imported note as played.
TEST(NoteTextBuilder, PlayedPitchIsTheOneTheSpellingWasChosenBy) {
  const ImportResult result = Import("accidentals.musicxml");
  ASSERT_FALSE(result.error) << ImportFaultText(result.error);
  DialogSession session;
  const PlayedPiece played = PlayNoteFile(session, NoteFileBytes(result.score.file));
  ASSERT_TRUE(played.written);
  // "b4T =4T -4T 4L | +4F *4F $4F #4F | +4R b4M $4d +4d", by letter position and accidental code.
  const std::vector<std::pair<int, int>> spellings = {{11, 7}, {11, 0}, {11, 6}, {10, 0}, {8, 4},  {8, 2},
                                                      {8, 1},  {8, 3},  {6, 4},  {7, 7},  {12, 1}, {12, 4}};
  std::vector<double> expected, heard;
  for (const auto& [letter, accidental] : spellings) expected.push_back(PlayedCents(letter, accidental));
  // The instrument's octave and the aheng shift every key alike: the first note's tells by how much.
  const int shift = played.melody[1][0].key - (kLetterPitch[11] + kAccidentalSemitones[7]);
  for (const MelodyNote& note : played.melody[1])
    if (note.key != 0) heard.push_back((note.key - shift) * 100.0 + (note.bendByte - 64) * kBendStepCents);
  ASSERT_EQ(heard.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(heard[i], expected[i], 0.01) << i;
}

TEST(NoteTextBuilder, PlaysInTheOrderTheMarksGive) {
  const struct {
    const char* fixture;
    std::vector<int> keys;  // as written: C5 is Nuv's "d"
  } cases[] = {
      // C, first ending D, C again, second ending E, segno F, G, dal segno: F, then the coda A.
      {"repeats.musicxml", {60, 62, 60, 64, 53, 55, 53, 57}},
      // C, segno D, E, dal segno: D, and fine.
      {"fine.musicxml", {60, 62, 64, 62}},
  };
  for (const auto& c : cases) {
    const ImportResult result = Import(c.fixture);
    ASSERT_FALSE(result.error) << c.fixture;
    DialogSession session;
    const PlayedPiece played = PlayNoteFile(session, NoteFileBytes(result.score.file));
    ASSERT_TRUE(played.written) << c.fixture;
    std::vector<int> keys;
    for (const MelodyNote& note : played.melody[1])
      if (note.key != 0) keys.push_back(note.key);
    ASSERT_FALSE(keys.empty());
    const int shift = keys[0] - c.keys[0];
    for (int& key : keys) key -= shift;
    EXPECT_EQ(keys, c.keys) << c.fixture;
  }
}

TEST(NoteTextBuilder, APieceTooLongForTheNoteLineIsRefusedNotCut) {
  EXPECT_EQ(NoteTextTooLong(std::string(kMaxNoteLen - 1, '4')), "");
  EXPECT_NE(NoteTextTooLong(std::string(kMaxNoteLen, '4')), "");
  EXPECT_NE(NoteTextTooLong(std::string(kMaxBars + 1, '|')), "");
}

// --- Usul names ---

TEST(UsulNameMatches, FoldsTurkishLettersBlanksAndTheCataloguesAlternatives) {
  const struct {
    const char* given;
    const char* entry;
    bool matches;
  } cases[] = {
      {"Türkaksağı", "Türk Aksagi", true},
      {"TÜRK AKSAĞI", "Türk Aksagi", true},
      {"Nîmsofyan", "Nîm Sofyan", true},
      {"Devr-i Kebîr", "Devr-i Kebîr", true},
      {"Çenber", "Cember", true},
      {"Aksaksemâî", "Aksak Semâî/Curcuna", true},
      {"Curcuna", "Aksak Semâî/Curcuna", true},
      {"Senginsemâî", "Yürük/Sengin Semâî", true},
      {"Yürüksemâî II", "Yürük/Sengin Semâî", true},
      {"Yürüksemâî Ii", "Yürük/Sengin Semâî", true},
      {"Sofyan I", "Sofyan", true},
      {"Yürüksemâî (6/4)", "Yürük/Sengin Semâî", true},
      {"Müsemmen", "Müsemmen (Katikofti)", true},
      {"Aksak", "Aksak (Cifte Sofyan)", true},
      {"Aksak", "Aksak Semâî/Curcuna", false},
      {"Sofyan", "Nîm Sofyan", false},
      {"Semâî", "Yürük/Sengin Semâî", false},
      {"", "Evfer", false},
  };
  for (const auto& c : cases) EXPECT_EQ(UsulNameMatches(c.given, c.entry), c.matches) << c.given << " / " << c.entry;
}

// --- The read command ---

// A SymbTr score of two measures in an usul of `beats`/`beatType`, named `usul`.
std::string SymbTrPiece(const std::string& usul, int beats, int beatType) {
  std::string text = "Sira\tKod\tNota53\tNotaAE\tKoma53\tKomaAE\tPay\tPayda\tMs\tLNS\tBas\tSoz1\tOffset\n";
  text +=
      "1\t51\t\t\t0\t0\t" + std::to_string(beats) + "\t" + std::to_string(beatType) + "\t0\t0\t0\t" + usul + "\t0\n";
  for (int row = 0; row < 2 * beats; ++row)
    text += std::to_string(row + 2) + "\t9\tLa4\tA4\t305\t305\t1\t" + std::to_string(beatType) + "\t400\t95\t96\t.\t" +
            std::to_string((row + 1) / beats) + ((row + 1) % beats ? ".5" : "") + "\n";
  return text;
}

TEST(ReadScore, SelectsTheUsulTheScoreNamesAndTakesItsTempo) {
  const struct {
    std::string usul;
    int beats, beatType;
    std::string shown;  // the usul selector's text after reading
  } cases[] = {
      {"Mürekkeb Nîm Sofyan", 6, 4, "Mürekkeb Nim Sofyan"},  // the second of its family
      {"Yürüksemâî", 6, 4, "Yürük/Sengin Semâî"},
      {"Evfer", 9, 8, "Evfer"},
      {"Zencîr", 9, 8, "Listeden seciniz"},  // not in the catalogue: the user chooses
  };
  for (const auto& c : cases) {
    DialogSession session;
    std::string shown, tempo;
    session.QueueRead(SymbTrPiece(c.usul, c.beats, c.beatType), "piece.txt");
    session.user.Do([&](HeadlessWindowSystem& user) {
      shown = Text(user, IDC_USUL1);
      tempo = Text(user, IDC_TEMPO1);
    });
    session.Run();
    EXPECT_EQ(shown, c.shown) << c.usul;
    // 1/4 or 1/8 in 400 ms.
    EXPECT_EQ(tempo, c.beatType == 4 ? "150" : "75") << c.usul;
    EXPECT_EQ(session.dlg.m_fileLoaded, true);
  }
}

TEST(ReadScore, ReadsAsTheNoteFileItBecomesAndTellsWhatWasApproximated) {
  const ImportResult imported = Import("rhythm.musicxml");
  DialogSession fromScore, fromNoteFile;
  std::string title;
  fromScore.QueueRead(ReadFileBytes(ImportPath("rhythm.musicxml")), "rhythm.musicxml");
  fromScore.user.Do([&](HeadlessWindowSystem& user) { title = user.TopWindow()->text; });
  fromScore.Run();
  fromNoteFile.Read(NoteFileBytes(imported.score.file));

  EXPECT_EQ(fromScore.dlg.m_score.note.length, fromNoteFile.dlg.m_score.note.length);
  EXPECT_EQ(std::string(fromScore.dlg.m_score.note.text, fromScore.dlg.m_score.note.length + 1),
            std::string(fromNoteFile.dlg.m_score.note.text, fromNoteFile.dlg.m_score.note.length + 1));
  EXPECT_EQ(fromScore.dlg.m_score.note.keyCount, fromNoteFile.dlg.m_score.note.keyCount);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(fromScore.dlg.m_score.note.keySig[i], fromNoteFile.dlg.m_score.note.keySig[i]) << i;
  EXPECT_EQ(fromScore.dlg.m_score.note.meterNum, 2);
  EXPECT_EQ(fromScore.dlg.m_score.note.meterDen, 4);
  // Every measure keeps its length: one measure value, 2/4 in 128ths, and the bars of the source.
  EXPECT_EQ(fromScore.dlg.m_score.bars.usul2, -1);
  EXPECT_EQ(fromScore.dlg.m_score.bars.count, 8);
  EXPECT_EQ(title, "Nuv - rhythm.musicxml");

  ASSERT_EQ(fromScore.user.Messages().size(), 1u);
  EXPECT_EQ(fromScore.user.Messages()[0].caption, "Nuv: Nota oku");
  EXPECT_EQ(fromScore.user.Messages()[0].type & MB_ICONMASK, MB_ICONINFORMATION);
  EXPECT_EQ(fromScore.user.Messages()[0].text, ApproximationText(imported.score.approximations));
  EXPECT_EQ(fromNoteFile.user.Messages().size(), 0u);
}

TEST(ReadScore, AFaultyScoreChangesNothing) {
  DialogSession session;
  session.QueueRead(ReadFileBytes(DataPath("four-four.nta")));
  session.QueueRead(ReadFileBytes(ImportPath("truncated.musicxml")), "broken.musicxml");
  std::string title;
  session.user.Do([&](HeadlessWindowSystem& user) { title = user.TopWindow()->text; });
  session.Run();
  ASSERT_EQ(session.user.Messages().size(), 1u);
  EXPECT_EQ(session.user.Messages()[0].type & MB_ICONMASK, MB_ICONERROR);
  EXPECT_EQ(session.user.Messages()[0].text, "MusicXML dosyasi bozuk: Start-end tags mismatch (157. bayt).\n");
  // The note file read before stays, with its title.
  EXPECT_EQ(title, "Nuv - piece.nta");
  EXPECT_EQ(session.dlg.m_score.note.meterNum, 4);
}

}  // namespace
