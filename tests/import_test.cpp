// Scores of other formats into note text: the MusicXML and SymbTr readers on the fixtures of
// tests/data/import/, the builder's spellings and values, and the read command with such a score:
// the usul it names selected, its tempo shown, what was approximated told.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "app/ImportText.h"
#include "app/ScoreRead.h"
#include "import/MusicXmlReader.h"
#include "import/ScoreImport.h"
#include "import/SymbTrReader.h"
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
     "Nota yaklaşık okundu: 2 arıza bir komadan fazla yuvarlandı.\n"},
    // A pickup after a rest, a dotted quarter, a triplet, the top note of a chord, a tie across the
    // bar line, the last of two grace notes, quintuplets on the 1/64 grid, 5/16 + 3/16 under one
    // slur, a short last measure; the second voice and the chord's lower note left out.
    {"rhythm.musicxml", "0 0 0 2 4 4?4S|4L.8T|(8d8r8d34r|(2L|8L)0T8L4?|5S.5F.7M5F.5S.4L|(4S7S8S.)|4F4?| ",
     "Nota yaklaşık okundu: 1 nota bağlı notalara bölündü, 5 süre 1/64'e yuvarlandı (6. ölçüde), 1 süsleme notası "
     "atıldı, "
     "2 akor ya da ikinci ses notası atıldı, 2 ölçü suslarla tamamlandı.\n"},
    {"rhythm.mxl", "0 0 0 2 4 4?4S|4L.8T|(8d8r8d34r|(2L|8L)0T8L4?|5S.5F.7M5F.5S.4L|(4S7S8S.)|4F4?| ",
     "Nota yaklaşık okundu: 1 nota bağlı notalara bölündü, 5 süre 1/64'e yuvarlandı (6. ölçüde), 1 süsleme notası "
     "atıldı, "
     "2 akor ya da ikinci ses notası atıldı, 2 ölçü suslarla tamamlandı.\n"},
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
    {"two-parts.musicxml", "0 0 0 3 4 4L4T4d| ", "Nota yaklaşık okundu: 1 akor ya da ikinci ses notası atıldı.\n"},
    // SymbTr: a grace note (8), the measure again (35), an ornament (12) as its note, a change of
    // usul (51) to 3/4, a rest, Fa a bakiye sharp.
    {"usul-change.txt", "0 0 0 2 4 4L-0T4d|4L-0T4d|2r|-4T4?#4f|2s.| ", ""},
    // SymbTr: a lower trill (32), a glissando (4) and a trill of 16 each keep their quarter, so the
    // bar line after them and the whole note stand where the offsets say; a phrase mark (53) is silent.
    {"ornaments.txt", "0 0 0 4 4 4L-4T4d4r|1L| ", ""},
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
  EXPECT_EQ(third.score.file.Text(), "2R.|");  // D4 three quarters long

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

// What the source says the piece is, and the second usul's time signature, go into the trailer
// that reading the score chooses (and nuv-cli import writes); what it does not say stays empty.
TEST(Import, TheTrailerKeepsWhatTheSourceSaysThePieceIs) {
  // MusicXML: the work's title, the composer among the creators, makam and form in a words direction.
  const NoteTrailer xml = ScoreTrailer(Import("collection.xml").score);
  EXPECT_EQ(xml.title, "Koleksiyon");
  EXPECT_EQ(xml.composer, "Besteci");
  EXPECT_EQ(xml.makam, "Hicaz");
  EXPECT_EQ(xml.form,
            "\xDE"
            "ark\xFD");  // Şarkı in code page 1254
  EXPECT_EQ(xml.meter2, std::nullopt);
  // The <time> where the piece changes its measure.
  EXPECT_EQ(ScoreTrailer(Import("time-change.musicxml").score).meter2, (TrailerMeter{3, 4}));

  // SymbTr: the file's name, its words joined by '_'; the usul change's Pay and Payda.
  const std::string text = ReadFileBytes(ImportPath("usul-change.txt"));
  const NoteTrailer named = ScoreTrailer(
      ImportScoreBytes(text, ScoreFormat::SymbTr, 0, "dir/hicaz_humayun--sarki--nimsofyan--kisa_bir_parca--ali_bey.txt")
          .score);
  EXPECT_EQ(named.makam, "hicaz humayun");
  EXPECT_EQ(named.form, "sarki");
  EXPECT_EQ(named.title, "kisa bir parca");
  EXPECT_EQ(named.composer, "ali bey");
  EXPECT_EQ(named.meter2, (TrailerMeter{3, 4}));
  // A name of another kind, and the collection's name with a part left empty, say only what they hold.
  const NoteTrailer plain = ScoreTrailer(Import("usul-change.txt").score);
  EXPECT_EQ(plain.makam, std::nullopt);
  EXPECT_EQ(plain.composer, std::nullopt);
  EXPECT_EQ(plain.meter2, (TrailerMeter{3, 4}));
  const NoteTrailer anonymous =
      ScoreTrailer(ImportScoreBytes(text, ScoreFormat::SymbTr, 0, "saba--pesrev--duyek----.txt").score);
  EXPECT_EQ(anonymous.makam, "saba");
  EXPECT_EQ(anonymous.title, std::nullopt);
  EXPECT_EQ(anonymous.composer, std::nullopt);
}

TEST(Import, RefusesWhatIsNoScoreWithAMessageNamingIt) {
  const struct {
    const char* fixture;
    int part;
    std::string error;
  } cases[] = {
      {"truncated.musicxml", 0, "MusicXML dosyası bozuk: Start-end tags mismatch (157. bayt).\n"},
      {"not-a-score.xml", 0, "Dosya bir MusicXML notası değil: score-partwise yok.\n"},
      {"timewise.xml", 0, "Zaman sıralı (timewise) MusicXML okunmuyor: yalnız partwise.\n"},
      {"no-notes.musicxml", 0, "MusicXML notasının partisinde hiç nota yok.\n"},
      {"two-parts.musicxml", 1, "MusicXML notasının partisinde hiç nota yok.\n"},
      {"two-parts.musicxml", 4, "MusicXML notasında 4. parti yok.\n"},
      {"symbtr-named.xml", 0, "Dosyanın adı bir MusicXML notası diyor, ama içeriği bir SymbTr notasına benziyor.\n"},
      {"not-symbtr.txt", 0,
       "Dosya bir SymbTr notası değil: başlık satırında Kod, Koma53, Pay ve Payda sütunları yok.\n"},
      {"no-score.mxl", 0, "MXL arşivinde nota dosyası yok.\n"},
      {"missing.musicxml", 0, "Nota dosyası açılamadı.\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ImportFaultText(Import(c.fixture, c.part).error), c.error) << c.fixture;

  // A .mxl that is not an archive, and a score file named as a .mxl.
  EXPECT_EQ(ImportFaultText(ImportScoreBytes("not a zip", ScoreFormat::Mxl).error),
            "Dosya bir MXL (sıkıştırılmış MusicXML) notası değil: zip arşivi okunamadı.\n");
  EXPECT_EQ(
      ImportFaultText(ImportScoreBytes(ReadFileBytes(ImportPath("rhythm.mxl")), ScoreFormat::MusicXml).error),
      "Dosyanın adı bir MusicXML notası diyor, ama içeriği bir MXL (sıkıştırılmış MusicXML) notasına benziyor.\n");
  EXPECT_EQ(ImportFaultText(ImportScoreBytes("", ScoreFormat::SymbTr).error),
            "Dosya bir SymbTr notası değil: başlık satırında Kod, Koma53, Pay ve Payda sütunları yok.\n");
}

// The pitches Nuv plays for the sounding notes of a piece, in order: as the builder spells them,
// an octave below the written pitch and moved by octaves into the letters' range; a note tied to
// the one before continues it.
std::vector<double> PlayedPitches(const ScorePiece& piece) {
  std::vector<double> played;
  const PieceNote* previous = nullptr;
  for (const PieceMeasure& m : piece.measures)
    for (const PieceNote& n : m.notes) {
      if (n.rest || n.grace || n.duration <= 0) continue;
      const bool continues = previous && previous->tiedToNext && previous->cents == n.cents;
      previous = &n;
      if (continues) continue;
      double cents = n.cents - 1200;
      while (cents < kLetterPitch[1] * 100 - kCommaCents) cents += 1200;
      while (cents > kLetterPitch[22] * 100 + kCommaCents) cents -= 1200;
      played.push_back(NearestSpelling(cents, n.step).cents);
    }
  return played;
}

// A file of the SymbTr collection means its accidentals in commas of its own; the same bytes
// without its marks are read as any MusicXML.
TEST(SymbTrCollection, AccidentalsAreReadAsTheCollectionMeansThem) {
  constexpr int kStepIndexOfB = 4;  // the key signature's steps start at E
  const std::string xml = ReadFileBytes(ImportPath("collection.xml"));
  ScorePiece fromText, fromXml, plain;
  ASSERT_FALSE(ReadSymbTr(ReadFileBytes(ImportPath("collection.txt")), fromText));
  ASSERT_FALSE(ReadMusicXml(xml, fromXml));
  std::string unmarked = xml;
  for (const std::string_view mark : {"symbtr_txt_note_index", "MusicXMLConverter"})
    for (size_t at; (at = unmarked.find(mark)) != std::string::npos;) unmarked.replace(at, mark.size(), "x");
  ASSERT_FALSE(ReadMusicXml(unmarked, plain));

  // Note for note the commas of the text form, the split half note one note; no pitch rounded.
  const std::vector<double> text = PlayedPitches(fromText);
  EXPECT_EQ(PlayedPitches(fromXml), text);
  const BuiltScore built = BuildNoteText(fromXml);
  EXPECT_EQ(built.approximations.accidentalsRounded, 0);
  // The koma flat from the key; B five and four commas flat, F four and one sharp, C five sharp; the
  // two quarters of one row tied.
  EXPECT_EQ(built.file.Text(), "4TB4Tb4T#4f|+4f*4d(4r4r)|");
  // The key's B a koma flat: its one comma, which Nuv's '-' writes.
  EXPECT_EQ(built.file.keySig[kStepIndexOfB], 6);

  // Read as any MusicXML, a quarter flat is two commas (and rounded), a flat four.
  const BuiltScore asPlain = BuildNoteText(plain);
  EXPECT_GT(asPlain.approximations.accidentalsRounded, 0);
  EXPECT_EQ(asPlain.file.keySig[kStepIndexOfB], 0);
  EXPECT_NE(PlayedPitches(plain), text);
}

// The collection's pieces come in both forms; each form must play every note at the same pitch,
// within a comma, and tell no pitch rounded that the other form plays as written. The pieces are
// not the project's: the test runs where NUV_SYMBTR_SAMPLE names a folder of them (txt/ and
// MusicXML/), and is skipped elsewhere.
TEST(SymbTrCollection, BothFormsOfEachPiecePlayTheSamePitches) {
  const char* folder = std::getenv("NUV_SYMBTR_SAMPLE");
  namespace fs = std::filesystem;
  if (!folder || !fs::is_directory(fs::path(folder) / "txt")) GTEST_SKIP() << "NUV_SYMBTR_SAMPLE names no sample";
  int pieces = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder) / "txt")) {
    const fs::path xml = fs::path(folder) / "MusicXML" / entry.path().filename().replace_extension(".xml");
    if (!fs::exists(xml)) continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++pieces;
    ScorePiece fromText, fromXml;
    ASSERT_FALSE(ReadSymbTr(ReadFileBytes(entry.path().string()), fromText));
    ASSERT_FALSE(ReadMusicXml(ReadFileBytes(xml.string()), fromXml));
    const std::vector<double> text = PlayedPitches(fromText), musicXml = PlayedPitches(fromXml);
    if (text.size() != musicXml.size()) {
      ADD_FAILURE() << text.size() << " notes in the text form, " << musicXml.size() << " in MusicXML";
      continue;
    }
    int apart = 0;
    for (size_t i = 0; i < text.size(); ++i)
      if (std::fabs(text[i] - musicXml[i]) > kCommaCents + 0.01 && apart++ < 3)
        ADD_FAILURE() << "note " << i + 1 << ": " << text[i] << " and " << musicXml[i] << " cents";
    EXPECT_EQ(apart, 0);
    EXPECT_LE(BuildNoteText(fromXml).approximations.accidentalsRounded,
              BuildNoteText(fromText).approximations.accidentalsRounded);
  }
  EXPECT_GT(pieces, 0);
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

// Values the note text cannot hold (a whole note's fifths end at 38.4, 76.8, … 192ths) move to the
// nearest 1/64 (39, 39, 36, 39, 39: four of them tied pairs), and the message names the bars.
TEST(NoteTextBuilder, RoundedValuesAreToldWithTheirBars) {
  const std::vector<PieceNote> fifths(5, Note(6900, kWhole / 5));
  const std::vector<PieceNote> whole = {Note(6900, kWhole)};
  const struct {
    std::vector<std::vector<PieceNote>> measures;
    std::string message;
  } cases[] = {
      {{whole, fifths, whole},
       "Nota yaklaşık okundu: 4 nota bağlı notalara bölündü, 5 süre 1/64'e yuvarlandı (2. ölçüde).\n"},
      {{whole, fifths, whole, fifths},
       "Nota yaklaşık okundu: 8 nota bağlı notalara bölündü, 10 süre 1/64'e yuvarlandı (2. ile 4. ölçüler "
       "arasında).\n"},
      {{whole, whole}, ""},
  };
  for (const auto& c : cases) {
    ScorePiece piece;
    for (const std::vector<PieceNote>& notes : c.measures) {
      PieceMeasure m;
      m.beats = m.beatType = 4;
      m.notes = notes;
      piece.measures.push_back(std::move(m));
    }
    EXPECT_EQ(ApproximationText(BuildNoteText(piece).approximations), c.message);
  }
}

TEST(NoteTextBuilder, PitchesOutsideTheRangeMoveByOctaves) {
  // C7 and C2 written: Nuv's C6 and C1, an octave above "q" and below "Q".
  const BuiltScore built = BuildNoteText(OneMeasure({Note(9600, kWhole / 2), Note(3600, kWhole / 2)}));
  EXPECT_EQ(built.file.Text(), "2u2D|");
  EXPECT_EQ(built.approximations.octavesMoved, 2);
}

TEST(NoteTextBuilder, RestsOnlyTakeWholeSixtyFourths) {
  // A triplet eighth, a triplet eighth rest, a triplet eighth, a half and a quarter: the rest gives
  // its third of a 64th to the note before it (12 + 3 + 2 192ths under a slur), and is 15 192ths
  // itself; the measure keeps its length.
  const Duration triplet = kWhole / 12;
  const BuiltScore built = BuildNoteText(OneMeasure(
      {Note(6900, triplet), Rest(triplet), Note(6900, triplet), Note(6900, kWhole / 2), Note(6900, kWhole / 4)}));
  EXPECT_EQ(built.file.Text(), "(7L6L)(6L37?6?(8L32L4L|");
  EXPECT_GT(built.approximations.valuesRounded, 0);
}

TEST(NoteTextBuilder, KeySignatureOnlyWhereAnAccidentalWritesIt) {
  ScorePiece piece = OneMeasure({Note(7100 - 90.6, kWhole, 6)});
  piece.key = {{6, -90.6}, {3, 300}};  // B a bakiye flat: "b"; F three semitones sharp: none does
  const BuiltScore built = BuildNoteText(piece);
  EXPECT_EQ(built.file.keySig[4], 7);
  EXPECT_EQ(built.file.keySig[1], 0);
  EXPECT_EQ(built.file.Text(), "1T|");
}

TEST(NoteTextBuilder, AnAccidentalHoldsForItsStepInEveryOctaveUntilTheBar) {
  ScorePiece piece = OneMeasure({Note(6600, kWhole / 4, 3), Note(7800, kWhole / 4, 3), Note(6500, kWhole / 2, 3)});
  PieceMeasure next;
  next.notes = {Note(6600, kWhole, 3)};
  piece.measures.push_back(next);
  // F#4, F#5 under the same sharp, F4 natural again, and after the bar line F# needs its sign again.
  EXPECT_EQ(BuildNoteText(piece).file.Text(), "#4F4f=2F|#1F|");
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
  constexpr int kRest = 0;
  const struct {
    const char* fixture;
    std::vector<int> keys;  // as written: C5 is Nuv's "d"; rests as kRest, the closing one left out
  } cases[] = {
      // C, first ending D, C again, second ending E, segno F, G, dal segno: F, then the coda A.
      {"repeats.musicxml", {60, 62, 60, 64, 53, 55, 53, 57}},
      // C, segno D, E, dal segno: D, and fine.
      {"fine.musicxml", {60, 62, 64, 62}},
      // Three times C with the ending of passes 1 and 2, D; then the third ending E, and F.
      {"repeat-times.musicxml", {60, 62, 60, 62, 60, 64, 53}},
      // Da capo al fine, by a sound's attributes and by words alone.
      {"da-capo.musicxml", {60, 62, 64, 60, 62}},
      {"da-capo-words.musicxml", {60, 62, 64, 60, 62}},
      // "To Coda" and "D.S. al Coda" in words: C, segno D, E, back to D, then the coda F.
      {"order-words.musicxml", {60, 62, 64, 62, 53}},
      // The pickup's rest once, at the start; on the repeat its C completes the short last measure.
      {"pickup-repeat.musicxml", {kRest, 60, 62, 64, 60, 62, 64, kRest}},
      // A first ending at the repeat's start is played once, then the second ending.
      {"ending-at-start.musicxml", {60, 62, 64, 53}},
      // The section after the segno twice, E, then on the dal segno pass once up to the fine.
      {"segno-repeat.musicxml", {60, 62, 60, 62, 64, 60, 62}},
  };
  for (const auto& c : cases) {
    const ImportResult result = Import(c.fixture);
    ASSERT_FALSE(result.error) << c.fixture;
    DialogSession session;
    const PlayedPiece played = PlayNoteFile(session, NoteFileBytes(result.score.file));
    ASSERT_TRUE(played.written) << c.fixture;
    std::vector<int> keys;
    for (const MelodyNote& note : played.melody[1]) keys.push_back(note.key);
    if (!keys.empty() && keys.back() == kRest) keys.pop_back();
    const auto first = std::find_if(keys.begin(), keys.end(), [](int key) { return key != kRest; });
    const auto expected = std::find_if(c.keys.begin(), c.keys.end(), [](int key) { return key != kRest; });
    ASSERT_TRUE(first != keys.end() && expected != c.keys.end()) << c.fixture;
    const int shift = *first - *expected;
    for (int& key : keys)
      if (key != kRest) key -= shift;
    EXPECT_EQ(keys, c.keys) << c.fixture;
  }
}

TEST(NoteTextBuilder, APieceTooLongForTheNoteLineIsRefusedNotCut) {
  EXPECT_EQ(NoteTextTooLong(CheckNoteText(std::string(kMaxNoteLen - 1, '4'))), "");
  EXPECT_NE(NoteTextTooLong(CheckNoteText(std::string(kMaxNoteLen, '4'))), "");
  EXPECT_NE(NoteTextTooLong(CheckNoteText(std::string(kMaxBars + 1, '|'))), "");
}

TEST(NoteTextBuilder, AMeasureOfManyLongRestsStopsAtTheLongestText) {
  // Their positions in 192ths pass the range of an int before the measure ends; the text passes
  // its longest long before that, and the piece is refused.
  ScorePiece piece = OneMeasure(std::vector<PieceNote>(175000, Rest(kMaxWholeNotes * kWhole)));
  const BuiltScore built = BuildNoteText(piece);
  EXPECT_TRUE(built.tooLong);
  EXPECT_EQ(built.file.Text(), "");
  // One measure fewer than the text's longest still written out, as the note line's limit tells.
  piece.measures[0].notes.resize(kMaxBuiltText / 2 / 64 - 1);
  EXPECT_FALSE(BuildNoteText(piece).tooLong);
}

// --- Hostile scores ---

std::string SymbTrHeader() {
  return "Sira\tKod\tNota53\tNotaAE\tKoma53\tKomaAE\tPay\tPayda\tMs\tLNS\tBas\tSoz1\tOffset\n";
}

// A SymbTr measure of four quarters, then `repeats` rows of "the previous measure again".
std::string SymbTrRepeated(int repeats) {
  std::string text = SymbTrHeader() + "1\t51\t\t\t0\t0\t4\t4\t0\t0\t0\tSofyan\t0\n";
  for (int i = 1; i <= 4; ++i)
    text += std::to_string(i + 1) + "\t9\tLa4\tA4\t305\t305\t1\t4\t500\t95\t96\t.\t" +
            (i == 4 ? "1" : "0." + std::to_string(25 * i)) + "\n";
  for (int i = 0; i < repeats; ++i) text += "9\t35\t\t\t0\t0\t0\t0\t0\t0\t0\t\t0\n";
  return text;
}

TEST(HostileScore, APieceLongerThanTheNoteLineIsRefusedAsItIsRead) {
  // Each copy is four notes and a bar line: 9 characters. Short of the limit it is written out;
  // over twice the limit the reader stops copying and the score is refused as too long.
  const ImportResult fits = ImportScoreBytes(SymbTrRepeated(100), ScoreFormat::SymbTr);
  ASSERT_FALSE(fits.error) << ImportFaultText(fits.error);
  EXPECT_EQ(fits.score.file.Text().size(), 101u * 9);
  const ImportResult endless = ImportScoreBytes(SymbTrRepeated(40000), ScoreFormat::SymbTr);
  EXPECT_EQ(endless.error.fault, ImportFault::TooLong);
  EXPECT_EQ(ImportFaultText(endless.error), "Nota çok uzun: en fazla 65532 karakter okunur.\n");
  // A little too long: read, and the note line's check tells by how much.
  const ImportResult over = ImportScoreBytes(SymbTrRepeated(7500), ScoreFormat::SymbTr);
  ASSERT_FALSE(over.error) << ImportFaultText(over.error);
  EXPECT_EQ(NoteTextTooLong(over.score.fit), "Nota çok uzun: notası 67510 karakter, en fazla 65532 karakter okunur.\n");
}

TEST(HostileScore, AScoreLargerThanItsFormatsLimitIsRefusedBeforeItIsParsed) {
  const std::string score = ReadFileBytes(ImportPath("two-parts.musicxml"));
  const std::string tags(static_cast<size_t>(kMaxXmlMarkup), '<');
  const struct {
    const char* what;
    std::string bytes;
    ScoreFormat format;
    std::string message;
  } cases[] = {
      // As many tags as are read, less one for the score's own: read as far as the parse.
      {"the most tags", score + "<!--" + std::string(static_cast<size_t>(kMaxXmlMarkup) - 200, '<') + "-->",
       ScoreFormat::MusicXml, ""},
      {"a tag more", score + "<!--" + tags + "-->", ScoreFormat::MusicXml,
       "MusicXML notası çok büyük: en fazla 262144 etiket okunur.\n"},
      {"a byte more than 8 MiB of MusicXML", score + std::string(static_cast<size_t>(kMaxXmlBytes), ' '),
       ScoreFormat::MusicXml, "Nota dosyası çok büyük ya da okunamadı.\n"},
      {"a byte more than 16 MiB of SymbTr", SymbTrRepeated(1) + std::string(static_cast<size_t>(kMaxSymbTrBytes), '\n'),
       ScoreFormat::SymbTr, "Nota dosyası çok büyük ya da okunamadı.\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ImportFaultText(ImportScoreBytes(c.bytes, c.format).error), c.message) << c.what;
}

TEST(HostileScore, SymbTrRowsEndInAnyLineEnd) {
  std::string lf = SymbTrRepeated(1);
  const ImportResult base = ImportScoreBytes(lf, ScoreFormat::SymbTr);
  ASSERT_FALSE(base.error);
  const auto replaced = [&](const std::string& by, bool alternate) {
    std::string out;
    bool odd = false;
    for (const char c : lf) {
      if (c != '\n') {
        out += c;
        continue;
      }
      out += alternate && (odd = !odd) ? "\n" : by;
    }
    return out;
  };
  for (const std::string& text :
       {replaced("\r\n", false), replaced("\r", false), replaced("\r", true), replaced("\r\n", true)}) {
    const ImportResult result = ImportScoreBytes(text, ScoreFormat::SymbTr);
    ASSERT_FALSE(result.error) << ImportFaultText(result.error);
    EXPECT_EQ(result.score.file.Text(), base.score.file.Text());
    EXPECT_EQ(result.score.usul1, "Sofyan");
  }
}

TEST(HostileScore, NotesThatCannotBeReadAreCountedWithTheirBar) {
  const std::string pitch = "<pitch><step>A</step><octave>4</octave></pitch>";
  const std::string good = "<note>" + pitch + "<duration>1</duration></note>";
  const std::string xml =
      "<score-partwise><part id=\"P1\"><measure><attributes><divisions>1</divisions><time><beats>2</beats>"
      "<beat-type>4</beat-type></time></attributes>" +
      good + good + "</measure><measure>" + good + good + "<note>" + pitch + "<duration>nan</duration></note><note>" +
      pitch +
      "<duration>1e400</duration></note>"
      "<note>" +
      pitch + "<duration>-1</duration></note><note>" + pitch +
      "<duration>99999999999999999999</duration></note>"
      "<note><pitch><step>H</step><octave>4</octave></pitch><duration>1</duration></note>"
      "<note><pitch><step>A</step><octave>11</octave></pitch><duration>1</duration></note>"
      "</measure></part></score-partwise>";
  const ImportResult result = ImportScoreBytes(xml, ScoreFormat::MusicXml);
  ASSERT_FALSE(result.error) << ImportFaultText(result.error);
  EXPECT_EQ(result.score.file.Text(), "4L4L|4L4L|");
  EXPECT_EQ(ApproximationText(result.score.approximations),
            "Nota yaklaşık okundu: 6 nota okunamadığı için atıldı (ilki 2. ölçüde).\n");

  // SymbTr rows of a pitch or a duration out of range, in the third measure.
  std::string symbtr = SymbTrRepeated(1);
  symbtr += "20\t9\tLa4\tA4\t99999\t305\t1\t4\t500\t95\t96\t.\t2.25\n";
  symbtr += "21\t9\tLa4\tA4\t305\t305\t1\t0\t500\t95\t96\t.\t2.25\n";
  const ImportResult rows = ImportScoreBytes(symbtr, ScoreFormat::SymbTr);
  ASSERT_FALSE(rows.error) << ImportFaultText(rows.error);
  EXPECT_EQ(rows.score.approximations.notesUnread, 2);
  EXPECT_EQ(rows.score.approximations.firstUnreadBar, 3);
}

// --- .mxl archives, written by hand so that each can be wrong in one way ---

std::uint32_t Crc32(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : data) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

struct ZipEntry {
  std::string name = {}, data = {};
  std::uint16_t method = 0;     // 0 stored, 14 LZMA
  std::uint16_t flags = 0;      // bit 0: encrypted
  std::int64_t sizeChange = 0;  // added to the unpacked size the headers give
  std::uint32_t crcChange = 0;  // added to the check sum
};

std::string ZipOf(const std::vector<ZipEntry>& entries) {
  std::string out, directory;
  const auto put = [](std::string& to, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) to += static_cast<char>(value >> (8 * i) & 0xFF);
  };
  for (const ZipEntry& e : entries) {
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = Crc32(e.data) + e.crcChange;
    const auto size = static_cast<std::uint32_t>(static_cast<std::int64_t>(e.data.size()) + e.sizeChange);
    for (std::string* header : {&out, &directory}) {
      const bool central = header == &directory;
      put(*header, central ? 0x02014b50 : 0x04034b50, 4);
      if (central) put(*header, 20, 2);
      for (const std::uint64_t v : {std::uint64_t{20}, std::uint64_t{e.flags}, std::uint64_t{e.method}})
        put(*header, v, 2);
      put(*header, 0, 4);  // time and date
      put(*header, crc, 4);
      put(*header, e.data.size(), 4);
      put(*header, size, 4);
      put(*header, e.name.size(), 2);
      put(*header, 0, 2);
      if (central) {
        put(*header, 0, 6);  // comment, disk, internal attributes
        put(*header, 0, 4);  // external attributes
        put(*header, offset, 4);
      }
      *header += e.name;
    }
    out += e.data;
  }
  const std::uint32_t at = static_cast<std::uint32_t>(out.size());
  out += directory;
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  put(out, entries.size(), 2);
  put(out, entries.size(), 2);
  put(out, directory.size(), 4);
  put(out, at, 4);
  put(out, 0, 2);
  return out;
}

TEST(HostileScore, EachFaultOfAnArchiveIsToldAsItself) {
  const std::string score = ReadFileBytes(ImportPath("two-parts.musicxml"));
  const ZipEntry container = {"META-INF/container.xml",
                              "<container><rootfiles><rootfile full-path=\"score.xml\"/></rootfiles></container>"};
  const auto with = [&](ZipEntry entry) {
    entry.name = "score.xml";
    return ZipOf({container, entry});
  };
  const struct {
    const char* what;
    std::string archive;
    ImportFault fault;
    std::string message;  // its start
  } cases[] = {
      {"a good one", with({.data = score}), ImportFault::None, ""},
      {"encrypted", with({.data = score, .flags = 1}), ImportFault::ArchiveEncrypted,
       "MXL arşivindeki nota dosyası şifreli: okunamadı.\n"},
      {"LZMA", with({.data = score, .method = 14}), ImportFault::ArchiveMethod,
       "MXL arşivindeki nota dosyası okunamayan bir yöntemle sıkıştırılmış: "},
      {"over 8 MiB", with({.data = score, .sizeChange = kMaxXmlBytes}), ImportFault::ArchiveTooLarge,
       "MXL arşivindeki nota dosyası çok büyük: en fazla 8 MB okunur.\n"},
      {"longer than it holds", with({.data = score, .sizeChange = 10}), ImportFault::ArchiveDamaged,
       "MXL arşivindeki nota dosyası bozuk: "},
      {"shorter than it holds", with({.data = score, .sizeChange = -10}), ImportFault::ArchiveSizeMismatch,
       "MXL arşivindeki nota dosyası bozuk: boyu arşivin yazdığından farklı.\n"},
      {"a wrong check sum", with({.data = score, .crcChange = 1}), ImportFault::ArchiveDamaged,
       "MXL arşivindeki nota dosyası bozuk: "},
      {"empty", with({.data = ""}), ImportFault::ArchiveEmptyScore, "MXL arşivindeki nota dosyası boş.\n"},
      {"no score of the name", ZipOf({container}), ImportFault::NoScoreInArchive, "MXL arşivinde nota dosyası yok.\n"},
  };
  for (const auto& c : cases) {
    const ImportResult result = ImportScoreBytes(c.archive, ScoreFormat::Mxl);
    EXPECT_EQ(result.error.fault, c.fault) << c.what << ": " << ImportFaultText(result.error);
    EXPECT_TRUE(ImportFaultText(result.error).starts_with(c.message))
        << c.what << ": " << ImportFaultText(result.error);
    if (c.fault == ImportFault::None) {
      EXPECT_EQ(result.score.file.Text(), "4L4T4d|");
    }
  }
}

// --- Usul names ---

TEST(UsulNameMatches, FoldsTurkishLettersBlanksAndTheCataloguesAlternatives) {
  const struct {
    const char* given;
    const char* entry;
    bool matches;
  } cases[] = {
      {"Türkaksağı", "Türk Aksağı", true},
      {"TÜRK AKSAĞI", "Türk Aksağı", true},
      {"Nîmsofyan", "Nîm Sofyan", true},
      {"Devr-i Kebîr", "Devr-i Kebîr", true},
      {"Çenber", "Çember", true},
      {"Aksaksemâî", "Aksak Semâî/Curcuna", true},
      {"Curcuna", "Aksak Semâî/Curcuna", true},
      {"Senginsemâî", "Yürük/Sengin Semâî", true},
      {"Yürüksemâî II", "Yürük/Sengin Semâî", true},
      {"Yürüksemâî Ii", "Yürük/Sengin Semâî", true},
      {"Sofyan I", "Sofyan", true},
      {"Yürüksemâî (6/4)", "Yürük/Sengin Semâî", true},
      {"Müsemmen", "Müsemmen (Katikofti)", true},
      {"Aksak", "Aksak (Çifte Sofyan)", true},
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
      {"Mürekkeb Nîm Sofyan", 6, 4, "Mürekkeb Nîm Sofyan"},  // the second of its family
      {"Yürüksemâî", 6, 4, "Yürük/Sengin Semâî"},
      {"Evfer", 9, 8, "Evfer"},
      {"Zencîr", 9, 8, "Listeden seçiniz"},  // not in the catalogue: the user chooses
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
  EXPECT_EQ(fromScore.dlg.m_score.bars.measure2, -1);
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
  EXPECT_EQ(session.user.Messages()[0].text, "MusicXML dosyası bozuk: Start-end tags mismatch (157. bayt).\n");
  // The note file read before stays, with its title.
  EXPECT_EQ(title, "Nuv - piece.nta");
  EXPECT_EQ(session.dlg.m_score.note.meterNum, 4);
}

}  // namespace
