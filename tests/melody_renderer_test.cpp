// The Play command: notes, rests, grace notes, accidentals, groups, bars, usul sections and the
// messages, read back from the file it writes.
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/mci/Mci.h"
#include "support/Played.h"

namespace {

constexpr const char* kPlayCaption = "Nuv: Nota nuv";

std::string FourFour(std::string_view text, std::vector<std::pair<int, int>> keySig = {{0, 0}}) {
  return NoteFileBytes(keySig, 4, 4, text);
}

struct SettingCase {
  const char* name;
  std::function<void(HeadlessWindowSystem&)> setUp;
  int key0, key1;  // of "4d"
};

TEST(Settings, AhengAndTheLowerInstrumentEntriesMoveTheKeys) {
  const SettingCase cases[] = {
      {"Defaults", {}, 60, 72},
      {"Davud", [](HeadlessWindowSystem& u) { u.Pick(IDC_AHENG, 0); }, 57, 69},
      {"BolahengMabeyn", [](HeadlessWindowSystem& u) { u.Pick(IDC_AHENG, 11); }, 68, 80},
      {"AhengWithNoEntryShiftsEight", [](HeadlessWindowSystem& u) { u.Type(IDC_AHENG, "Rast"); }, 56, 68},
      {"PiyanoTiz",
       [](HeadlessWindowSystem& u) {
         u.Pick(IDC_INSTRUMENT1, 1);
         u.Pick(IDC_INSTRUMENT2, 1);
       },
       72, 60},
      {"PiyanoPesAndTenorSaksofon",
       [](HeadlessWindowSystem& u) {
         u.Pick(IDC_INSTRUMENT1, 0);
         u.Pick(IDC_INSTRUMENT2, 6);
       },
       60, 60},
  };
  for (const SettingCase& c : cases) {
    DialogSession session;
    const PlayedPiece piece = PlayNoteFile(session, FourFour("4d"), c.setUp);
    ASSERT_FALSE(piece.melody[0].empty()) << c.name;
    EXPECT_EQ(piece.melody[0][0].key, c.key0) << c.name;
    EXPECT_EQ(piece.melody[1][0].key, c.key1) << c.name;
  }
}

TEST(Settings, InstrumentLeftOutStillHasItsNotesRendered) {
  DialogSession session;
  const PlayedPiece piece = PlayNoteFile(session, FourFour("4d4r"), [](HeadlessWindowSystem& u) {
    u.Pick(IDC_INSTRUMENT1, 10);  // "1. Saz yok"
  });
  EXPECT_TRUE(piece.melody[0].empty());
  EXPECT_EQ(piece.melody[1].size(), 3u);
  std::string buffer(reinterpret_cast<const char*>(session.dlg.m_renderer.tracks.bytes[0]),
                     session.dlg.m_renderer.tracks.melodyLen);
  const std::vector<MelodyNote> rendered = MelodyNotes(DecodeTrack(buffer + Bytes({0x00, 0xFF, 0x2F, 0x00})));
  ASSERT_EQ(rendered.size(), 3u);
  EXPECT_EQ(rendered[0].key, 72);  // no "(pes)" entry: the octave the aheng gives
  EXPECT_EQ(rendered[1].key, 74);
}

TEST(PlayCommand, DoesNothingBeforeAFileIsRead) {
  DialogSession session;
  const std::string captured = session.dir.Path() + "/played.mid";
  session.user.Press(IDC_PLAY);
  SetSequencerCapture(captured.c_str());
  session.Run();
  SetSequencerCapture(nullptr);
  EXPECT_TRUE(session.user.Messages().empty());
  EXPECT_EQ(session.user.DialogsShown(), std::vector<int>{IDD_NUV_DIALOG});
  EXPECT_TRUE(ReadFileBytes(captured).empty());
}

TEST(PlayCommand, EmptyTextAndFailedLinePlayOnlyTheClosingRest) {
  for (const std::string& file : {FourFour(""), std::string("0\r\n0\r\n0\r\n4\r\n4\r\n\n")}) {
    DialogSession session;
    const PlayedPiece piece = PlayNoteFile(session, file);
    ASSERT_TRUE(piece.written);
    ASSERT_EQ(piece.melody[0].size(), 1u);
    EXPECT_EQ(piece.melody[0][0].key, 0);
    EXPECT_EQ(piece.melody[0][0].ticks, 960);
    EXPECT_EQ(session.dlg.m_renderer.tracks.melodyLen, 13);
  }
}

TEST(UsulSections, SecondUsulWithoutASecondMetronomeAsksForOne) {
  DialogSession session;
  const PlayedPiece piece =
      PlayNoteFile(session, FourFour("4d4d4d4d|4r4r4r|"), [](HeadlessWindowSystem& u) { u.Type(IDC_TEMPO2, "0"); });
  EXPECT_FALSE(piece.written);
  ASSERT_EQ(piece.messages.size(), 1u);
  EXPECT_EQ(piece.messages[0].text, "2. usûl icin 2. metronomu giriniz.\n");
  EXPECT_EQ(piece.messages[0].caption, kPlayCaption);
}

// A field that fails its validation is told at the press, at the walk's first change into the second
// usul and at the file writer's exchange, and not again at every later change: a long piece would ask
// for a click per change. The walk goes on with what each exchange read before the fault.
TEST(UsulSections, AFieldsFaultIsToldOnceAtTheChangesOfUsul) {
  const std::string bars = "4d4d4d4d|4r4r4r|";
  struct Fault {
    int field;
    const char* typed;
    const char* message;
  };
  for (const Fault& fault : {Fault{IDC_KUDUM_VOLUME, "250", "Please enter an integer between 0 and 100."},
                             Fault{IDC_TEMPO2, "x", "Please enter a positive integer."}}) {
    SCOPED_TRACE(fault.typed);
    for (const int changes : {1, 4}) {
      SCOPED_TRACE(changes);
      std::string text;
      for (int i = 0; i < changes; ++i) text += bars;
      DialogSession session;
      const PlayedPiece piece = PlayNoteFile(session, FourFour(text), [&](HeadlessWindowSystem& u) {
        u.Type(IDC_TEMPO1, "60");  // read before the fault: 60 × 15 / 90 gives 10 ticks a unit
        u.Type(fault.field, fault.typed);
      });
      ASSERT_TRUE(piece.written);
      std::vector<std::string> texts;
      for (const ShownMessage& m : piece.messages) texts.push_back(m.text);
      EXPECT_EQ(texts, std::vector<std::string>(3, fault.message));
      ASSERT_EQ(piece.melody[0].size(), 7u * changes + 1);
      for (int i = 0; i < changes; ++i) {
        EXPECT_EQ(piece.melody[0][7 * i].ticks, 240);
        EXPECT_EQ(piece.melody[0][7 * i + 4].ticks, 160);  // the second metronome left at 90
      }
    }
  }
}

struct MessageCase {
  const char* name;
  const char* text;
  std::vector<std::string> messages;
  int notes;  // notes and rests played, the closing rest included
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

const MessageCase kMessageCases[] = {
    {"DigitWithoutALetter", "4d4x4r", {"Nota dosyasi hatali.\n"}, 3},
    {"GraceNoteWithoutALetter", "0?4r", {"Nota dosyasi hatali.\n"}, 2},
    {"AccidentalNotBeforeANote",
     "4d4r|4m#5x4f",
     {"Notada hata: Arizayi perde izlemiyor.\n(Bkz.: 2. ölcü)", "Nota dosyasi hatali.\n"},
     5},
    {"AccidentalBeforeARest", "#4?", {"Notada hata: Arizayi perde izlemiyor.\n(Bkz.: 1. ölcü)"}, 2},
    {"BarsWithoutNotesAreNotCounted", "||4d|||#x", {"Notada hata: Arizayi perde izlemiyor.\n(Bkz.: 2. ölcü)"}, 2},
    // A fault is told once where it stands, also when a repeat plays it again; and only the first ten
    // faults of a piece are told, so that a broken file does not ask for a click per symbol.
    {"FaultPlayedAgainIsToldOnce", "4d4x}4r", {"Nota dosyasi hatali.\n"}, 4},
    {"OnlyTheFirstTenFaultsAreTold", "#x#x#x#x#x#x#x#x#x#x#x#x4d",
     std::vector<std::string>(10, "Notada hata: Arizayi perde izlemiyor.\n(Bkz.: 1. ölcü)"), 2},
};

class MessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, IsShownAndTheWalkGoesOn) {
  const MessageCase& c = GetParam();
  DialogSession session;
  const PlayedPiece piece = PlayNoteFile(session, FourFour(c.text));
  std::vector<std::string> texts;
  for (const ShownMessage& m : piece.messages) {
    texts.push_back(m.text);
    EXPECT_EQ(m.caption, kPlayCaption);
    EXPECT_EQ(m.type, MB_ICONERROR);
  }
  EXPECT_EQ(texts, c.messages);
  EXPECT_TRUE(piece.written);
  EXPECT_EQ(static_cast<int>(piece.melody[0].size()), c.notes);
}

INSTANTIATE_TEST_SUITE_P(Messages, MessageTest, testing::ValuesIn(kMessageCases),
                         [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

// `count` bars of four quarters, one on each of the four letters: "4d4r4m4f|" for "drmf".
std::string Bars(std::string_view letters, int count) {
  std::string bar;
  for (char letter : letters) bar += std::string("4") + letter;
  std::string text;
  for (int i = 0; i < count; ++i) text += bar + "|";
  return text;
}

// The keys the first instrument plays for these letters with the dialog's defaults, where the
// aheng's 12 semitones and the "(pes)" octave cancel out.
int KeyOf(char letter) {
  constexpr std::string_view kLetters = "drmfsltu";
  constexpr std::array<int, 8> kKeys = {60, 62, 64, 65, 67, 69, 71, 72};
  return kKeys.at(kLetters.find(letter));
}

std::vector<int> Keys(const std::vector<MelodyNote>& notes) {
  std::vector<int> keys;
  for (const MelodyNote& note : notes) keys.push_back(note.key);
  return keys;
}

void AddKeys(std::vector<int>& keys, std::string_view letters, int bars) {
  for (int i = 0; i < bars; ++i)
    for (char letter : letters) keys.push_back(KeyOf(letter));
}

// Pieces far longer than a thousand characters are read whole and play every note, and every bar
// its kudüm cycle.
TEST(Sizes, LongPiecesPlayEveryNote) {
  for (int length : {1500, 60000}) {
    SCOPED_TRACE(length);
    const int bars = (length - 2) / 9;
    const std::string text = Bars("drmf", bars) + std::string(length - 2 - 9 * bars, ' ') + "4t";
    ASSERT_EQ(static_cast<int>(text.size()), length);
    DialogSession session;
    const PlayedPiece piece = PlayNoteFile(session, FourFour(text));
    ASSERT_TRUE(piece.written);
    EXPECT_TRUE(piece.messages.empty());
    EXPECT_EQ(session.dlg.m_score.note.length, length + 1);
    std::vector<int> keys;
    AddKeys(keys, "drmf", bars);
    keys.push_back(KeyOf('t'));
    keys.push_back(0);  // the closing rest
    EXPECT_EQ(Keys(piece.melody[0]), keys);
    EXPECT_EQ(Keys(piece.melody[1]).size(), keys.size());
    EXPECT_EQ(TotalTicks(piece.melody[0]), (4L * bars + 1) * 240 + 960);
    EXPECT_EQ(TotalTicks(piece.kudum[1]), bars * 960L);  // "Sofyan", chosen at once: a cycle a bar
    // The melody tracks pass 65535 bytes for the longer piece, and midicsv reads the file all the same.
    const std::string path = session.dir.Write("played.mid", piece.file);
    const Csv csv = ReadWithMidicsv(path);
    EXPECT_TRUE(csv.ok) << csv.output.substr(0, 200);
    ASSERT_EQ(csv.tracks.size(), 5u);
    EXPECT_EQ(csv.tracks[1].notes, 4 * bars + 1);
    EXPECT_EQ(csv.tracks[2].notes, 4 * bars + 1);
  }
}

// A repeat inside a dal segno, over thousands of bars: every pass is played, in order.
TEST(Sizes, LongPieceWithRepeatsPlaysEveryRepeat) {
  const std::string text = "\xAB{" + Bars("drmf", 2500) + "}" + Bars("sltu", 500) + "\xAB";
  DialogSession session;
  const PlayedPiece piece = PlayNoteFile(session, FourFour(text));
  ASSERT_TRUE(piece.written);
  EXPECT_TRUE(piece.messages.empty());
  std::vector<int> keys;
  for (int pass = 0; pass < 2; ++pass) {
    AddKeys(keys, "drmf", 2 * 2500);
    AddKeys(keys, "sltu", 500);
  }
  keys.push_back(0);
  EXPECT_EQ(Keys(piece.melody[0]), keys);
  EXPECT_EQ(TotalTicks(piece.kudum[0]), 2 * (2 * 2500 + 500) * 960L);
  EXPECT_EQ(TotalTicks(piece.kudum[1]), 2 * (2 * 2500 + 500) * 960L);
}

// Every bar of a piece of 300 gets its cycle (for bars past the table, see the left-open cases).
TEST(Sizes, EveryBarOf300HasItsKudumCycle) {
  DialogSession session;
  const PlayedPiece piece = PlayNoteFile(session, NoteFileBytes({{0, 0}}, 2, 4, Repeat("2d|", 300)));
  ASSERT_TRUE(piece.written);
  EXPECT_EQ(piece.melody[0].size(), 301u);
  EXPECT_EQ(TotalTicks(piece.kudum[0]), 300 * 480L);  // "Nîm Sofyan", chosen at once: a half note
  EXPECT_EQ(TotalTicks(piece.kudum[1]), 300 * 480L);
}

TEST(Limits, LongPieceStopsWithItsMessageAndKeepsTheEarlierLengths) {
  // 7000 bars played four times, through a repeat inside a dal segno: 112000 notes of 13 bytes do not
  // fit a track.
  const std::string notes = Bars("drmf", 7000);
  DialogSession session;
  int melodyLen = 0, kudumLen = 0;
  session.QueueRead(FourFour("4d4r4m4f|"), "short.nta");
  session.user.Press(IDC_PLAY);
  session.user.PressEscape();
  session.user.Do([&](HeadlessWindowSystem& u) {
    melodyLen = session.dlg.m_renderer.tracks.melodyLen;
    kudumLen = session.dlg.m_renderer.tracks.kudumLen;
    u.ClearMessages();
  });
  session.QueueRead(FourFour("\xAB{" + notes + "}\xAB"), "long.nta");
  session.user.Press(IDC_PLAY);
  const std::string captured = session.dir.Path() + "/played.mid";
  SetSequencerCapture(captured.c_str());
  session.Run();
  SetSequencerCapture(nullptr);
  EXPECT_EQ(melodyLen, 5 * 13);
  EXPECT_GT(kudumLen, 0);
  ASSERT_EQ(session.user.Messages().size(), 1u);
  EXPECT_EQ(session.user.Messages()[0].text, "Nota cok büyük.\n");
  EXPECT_EQ(session.user.Messages()[0].caption, kPlayCaption);
  EXPECT_EQ(session.dlg.m_renderer.tracks.melodyLen, melodyLen);
  EXPECT_EQ(session.dlg.m_renderer.tracks.kudumLen, kudumLen);
  EXPECT_EQ(session.user.DialogsShown(), (std::vector<int>{IDD_NUV_DIALOG, IDD_OK_DIALOG}));
}

TEST(Limits, KudumThatDoesNotFitStopsWithItsMessage) {
  // "Darb-i Fetih" (88 quarters, 567 bytes a cycle): 470 bars played four times pass the bytes of a
  // kudüm track, while their melody still fits its own.
  std::string bar;
  for (int i = 0; i < 22; ++i) bar += "1d";
  std::string text;
  for (int i = 0; i < 470; ++i) text += bar + "|";
  DialogSession session;
  const PlayedPiece piece = PlayNoteFile(session, NoteFileBytes({{0, 0}}, 88, 4, "\xAB{" + text + "}\xAB"));
  EXPECT_FALSE(piece.written);
  ASSERT_EQ(piece.messages.size(), 1u);
  EXPECT_EQ(piece.messages[0].text, "Kudüm bellege sigmiyor.\n");
  EXPECT_EQ(piece.messages[0].caption, "Nota: Nuv");
}

// A text whose jumps go round for ever, with no note on the way after the first: the walk ends with
// its message, and nothing is played.
TEST(Limits, WalkThatNeverEndsStopsWithItsMessage) {
  DialogSession session;
  const PlayedPiece piece = PlayNoteFile(session, FourFour("\xAB\xBB"
                                                           "4d|\xAB[1.\"]}"));
  EXPECT_FALSE(piece.written);
  ASSERT_EQ(piece.messages.size(), 1u);
  EXPECT_EQ(piece.messages[0].text, "Notada tekrarlar bitmiyor.\n");
  EXPECT_EQ(piece.messages[0].caption, kPlayCaption);
  EXPECT_EQ(piece.messages[0].type, MB_ICONERROR);
}

// The same round with notes on it, in a long text: it is found to go round within a few turns, long
// before its notes would fill a track or the walk would take its last step.
TEST(Limits, RoundWithNotesIsFoundBeforeItFillsATrack) {
  DialogSession session;
  const PlayedPiece piece = PlayNoteFile(session, FourFour("\xAB\xBB"
                                                           "4d|\xAB[1.\"4r]}" +
                                                           std::string(60000, ' ')));
  EXPECT_FALSE(piece.written);
  ASSERT_EQ(piece.messages.size(), 1u);
  EXPECT_EQ(piece.messages[0].text, "Notada tekrarlar bitmiyor.\n");
}

TEST(RendererLife, GapOfTheLastRenderingCarriesIntoAGroupAtTheStart) {
  DialogSession session;
  session.dlg.m_renderer.articulation.gapTicks = 6;
  // The first press ends inside a group, gap 0; the second press starts with that gap.
  const PlayedPiece piece = PlayNoteFile(session, FourFour("(4d4r"), {}, 2);
  ASSERT_EQ(piece.melody[0].size(), 3u);
  EXPECT_EQ(piece.melody[0][0].gap, 0);
  EXPECT_EQ(piece.melody[0][1].gap, 0);
}

// The guide's table of what the accidentals sound, in whole cents, against what the Play command
// writes: each accidental before each note letter, and the natural note, rendered and read back.
// A pitch-bend byte moves the key by 200 cents over 64 steps, FluidSynth's usual range.
using CentsRows = std::map<std::string, std::vector<long>>;  // by accidental, "none" for the natural

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A whole number of cents as the guide writes it: "+19", "−22" (a minus sign), "0".
long CentsOf(std::string cell) {
  long sign = 1;
  if (cell.rfind("\u2212", 0) == 0) {
    sign = -1;
    cell.erase(0, 3);
  }
  return sign * std::strtol(cell.c_str(), nullptr, 10);
}

CentsRows GuideCents() {
  CentsRows rows;
  const std::string guide = ReadFileBytes(NUV_SOURCE_DIR "/README.md");
  size_t at = guide.find("| Accidental | do | re | mi | fa | sol | la | si |");
  if (at == std::string::npos) return rows;
  at = guide.find('\n', guide.find('\n', at) + 1) + 1;  // past the header and its rule
  for (size_t end; (end = guide.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = Trim(guide.substr(at, end - at));
    if (line.empty() || line[0] != '|') break;
    std::vector<std::string> cells;
    for (size_t bar = 0, next; (next = line.find('|', bar + 1)) != std::string::npos; bar = next)
      cells.push_back(Trim(line.substr(bar + 1, next - bar - 1)));
    if (cells.empty()) break;
    std::string name = cells[0];
    if (name.size() == 3 && name[0] == '`') name = name.substr(1, 1);
    for (size_t i = 1; i < cells.size(); ++i) rows[name].push_back(CentsOf(cells[i]));
  }
  return rows;
}

// The key and bend byte of each note of "do re mi fa sol la si", each with `accidental` before it,
// each in a bar of its own so that no accidental holds into the next.
std::vector<MelodyNote> SevenNotes(const std::string& accidental) {
  std::string text;
  for (char letter : std::string("drmfslt")) text += accidental + "4" + letter + "4?4?4?|";
  DialogSession session;
  const PlayedPiece piece = PlayNoteFile(session, FourFour(text));
  std::vector<MelodyNote> notes;
  for (const MelodyNote& note : piece.melody[0])
    if (note.key != 0) notes.push_back(note);
  return notes;
}

TEST(AccidentalCents, TheGuideGivesTheCentsPlayed) {
  const CentsRows guide = GuideCents();
  const std::vector<MelodyNote> naturals = SevenNotes("");
  ASSERT_EQ(naturals.size(), 7u);
  // The natural notes, in cents from equal temperament.
  std::vector<long> played;
  for (const MelodyNote& note : naturals) played.push_back(std::lround((note.bendByte - 64) * 200.0 / 64));
  ASSERT_TRUE(guide.count("none")) << "no row for the natural notes";
  EXPECT_EQ(guide.at("none"), played);
  for (const char accidental : std::string("$*#+=-bB")) {
    SCOPED_TRACE(accidental);
    const std::vector<MelodyNote> notes = SevenNotes(std::string(1, accidental));
    ASSERT_EQ(notes.size(), 7u);
    played.clear();
    for (size_t i = 0; i < notes.size(); ++i)
      played.push_back(std::lround((notes[i].key - naturals[i].key) * 100 +
                                   (notes[i].bendByte - naturals[i].bendByte) * 200.0 / 64));
    ASSERT_TRUE(guide.count(std::string(1, accidental))) << "no row for the accidental";
    EXPECT_EQ(guide.at(std::string(1, accidental)), played);
  }
  EXPECT_EQ(guide.size(), 9u) << "a row for no accidental";
}

}  // namespace
