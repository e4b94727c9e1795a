// Broken or unusual note files and settings, each read and played through the whole program: what
// the program answers where a note file leaves it a choice, shown end to end. Each row gives the
// messages of reading and of playing, whether a file was played, and what it holds. The single
// steps behind them are tested in the test file of their subsystem.
#include <climits>
#include <functional>

#include "support/Played.h"

namespace {

const std::string kUnreadable = "Nota dosyası çok büyük ya da okunamadı.\n";

// The volume byte of a track's opening: 0x50 when it stays empty, the volume field's value (60 %
// gives 0x4C) when it plays.
int VolumeByte(const PlayedPiece& piece, int track) {
  const std::vector<Chunk> chunks = Chunks(piece.file);
  return chunks.size() == 6 && chunks[track].body.size() > 6 ? static_cast<unsigned char>(chunks[track].body[6]) : -1;
}

struct Case {
  const char* name;
  std::string file;
  std::function<void(HeadlessWindowSystem&)> setUp;  // what the user sets after reading
  std::vector<std::string> readMessages;
  std::vector<std::string> playMessages;
  int notes;    // notes and rests of instrument 2, the closing rest included; 0: the track stays empty
  int strokes;  // strokes of the last kudüm track; -1: not looked at
  std::function<void(const PlayedPiece&)> check = {};
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    // A file that ends early: every header line read at its end is 0, and the note line fails.
    {"EmptyFile", "", {}, {kUnreadable, MessageA(0)}, {}, 1, 0},
    {"FileEndsInsideTheKeySignature", "3\r\n1\r\n5", {}, {kUnreadable, MessageA(0)}, {}, 1, 0},
    // The smallest int as a note step still selects one of the seven (its remainder -2: step 5, "d").
    {"NoteStepOfTheSmallestInt",
     NoteFileBytes({{3, INT_MIN}}, 2, 4, "4d4d|"),
     {},
     {},
     {},
     3,
     2,
     [](const PlayedPiece& piece) { EXPECT_EQ(piece.melody[1][0].key, 73); }},
    // Header values wrap at 32 bits: 99999999999 is 1215752191, a long cycle where "/" divides only.
    {"NumeratorBeyond32Bits",
     "0\r\n0\r\n0\r\n99999999999\r\n4\r\n4d4d/4d4d|\r\n",
     {},
     {},
     {},
     5,
     -1,
     [](const PlayedPiece& piece) {
       ASSERT_GT(piece.file.size(), 34u);
       EXPECT_EQ(static_cast<unsigned char>(piece.file[33]), 0xFF);  // its low 8 bits in the time signature
     }},
    // No bar symbol: nothing measured, the message with position 0; the melody plays without kudüm.
    {"NoBarSymbol", NoteFileBytes({{0, 0}}, 4, 4, "4d4r"), {}, {MessageA(0)}, {}, 3, 0},
    // More bar symbols than the bar table holds: the bars past it play their notes, but get no cycle.
    {"MoreBarsThanTheTableHolds",
     NoteFileBytes({{0, 0}}, 2, 4, Repeat("2d|", kMaxBars + 16)),
     {},
     {},
     {},
     kMaxBars + 17,
     2 * kMaxBars,
     [](const PlayedPiece& piece) { EXPECT_EQ(TotalTicks(piece.melody[1]), (kMaxBars + 16) * 480L + 960); }},
    // A denominator of 0 or below times no usul; the melody plays, with no kudüm.
    {"DenominatorZero",
     NoteFileBytes({{0, 0}}, 4, 0, "4d4d|"),
     {},
     {MessageC(0, 0)},
     {},
     3,
     0,
     [](const PlayedPiece& piece) { EXPECT_EQ(static_cast<unsigned char>(piece.file[34]), 4); }},
    {"NegativeDenominator", NoteFileBytes({{0, 0}}, 4, -4, "4d4d4d4d|"), {}, {MessageC(0, -4)}, {}, 5, 0},
    // The metronomes at the ends of their range: the second usul's notes keep their ticks, and the
    // tempo track plays them at 1000 quarters a minute from the first note of its bar.
    {"MetronomesAtTheEndsOfTheirRange",
     NoteFileBytes({{0, 0}}, 4, 4, "4d4d4d4d|4r6d6d7d5d8d|"),
     [](HeadlessWindowSystem& u) {
       u.Type(IDC_TEMPO1, "4");
       u.Type(IDC_TEMPO2, "1000");
     },
     {},
     {},
     11,
     -1,
     [](const PlayedPiece& piece) {
       const std::vector<MelodyNote>& notes = piece.melody[1];
       ASSERT_EQ(notes.size(), 11u);
       const struct {
         int index, ticks, gap;
       } expected[] = {{4, 240, 6}, {5, 15, 6}, {7, 60, 6}, {8, 30, 6}, {9, 120, 6}};
       for (const auto& e : expected) {
         EXPECT_EQ(notes[e.index].ticks, e.ticks) << e.index;
         EXPECT_EQ(notes[e.index].gap, e.gap) << e.index;
       }
       EXPECT_EQ(TempoEvents(piece.file), (std::vector<TempoEvent>{{0, 15000000}, {960, 60000}}));
     }},
    // An usul selector with no current entry (a text typed that names none) chooses no usul: the
    // kudüm tracks play, without strokes.
    {"UsulSelectorWithNoCurrentEntry",
     NoteFileBytes({{0, 0}}, 9, 8, "8d8r8m8f8s8l8t8u8v|"),
     [](HeadlessWindowSystem& u) { u.Type(IDC_USUL1, "Evfer 2"); },
     {},
     {},
     10,
     0,
     [](const PlayedPiece& piece) { EXPECT_EQ(VolumeByte(piece, 5), 0x4C); }},
    // An instrument selector with no current entry has no program: its track stays empty.
    {"InstrumentSelectorWithNoCurrentEntry",
     NoteFileBytes({{0, 0}}, 2, 4, "4d4r|"),
     [](HeadlessWindowSystem& u) { u.Type(IDC_INSTRUMENT2, "Ud"); },
     {},
     {},
     0,
     2,
     [](const PlayedPiece& piece) {
       EXPECT_EQ(piece.melody[0].size(), 3u);
       EXPECT_EQ(VolumeByte(piece, 3), 0x50);
     }},
};

class LeftOpenTest : public testing::TestWithParam<Case> {};

TEST_P(LeftOpenTest, IsAnsweredAndPlayed) {
  const Case& c = GetParam();
  DialogSession session;
  const PlayedPiece piece = PlayNoteFile(session, c.file, c.setUp);
  std::vector<std::string> all = session.MessageTexts(), played;
  for (const ShownMessage& m : piece.messages) played.push_back(m.text);
  all.resize(all.size() - played.size());
  EXPECT_EQ(all, c.readMessages);
  EXPECT_EQ(played, c.playMessages);
  EXPECT_TRUE(session.user.ScriptErrors().empty());
  ASSERT_TRUE(piece.written);
  EXPECT_EQ(static_cast<int>(piece.melody[1].size()), c.notes);
  if (c.strokes >= 0) {
    EXPECT_EQ(static_cast<int>(piece.kudum[1].size()), c.strokes);
  }
  if (c.check) c.check(piece);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftOpenTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
