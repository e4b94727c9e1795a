// Playing order: repeats, voltas, segno, dal segno, to-coda and the end mark, read back from the
// walk's track buffers as the sequence of notes played.
#include <gtest/gtest.h>

#include "support/NoteText.h"
#include "support/RecordingPort.h"

namespace {

// One walk of a note text in 4/4 (or another meter) with the dialog's starting music; the port
// answers a second metronome of 90, as the read command sets it for a piece of two usuls.
struct Walk {
  Renderer renderer;
  Score score;
  RecordingPort port;

  WalkedPiece Play(std::string_view text, int meterNum = 4, int meterDen = 4) {
    port.metronomes.tempo2 = 90;
    return WalkNoteFile(renderer, score, NoteFileBytes({{0, 0}}, meterNum, meterDen, text), port);
  }
};

// The letters of the notes played on the second instrument, the closing rest left out: each passage
// of a text below is one quarter note of its own letter.
std::string PlayedLetters(const WalkedPiece& piece) {
  std::string letters;
  for (const MelodyNote& note : piece.melody[1]) {
    switch (note.key - 12) {
      case 60: letters += 'd'; break;
      case 62: letters += 'r'; break;
      case 64: letters += 'm'; break;
      case 65: letters += 'f'; break;
      case 67: letters += 's'; break;
      case 69: letters += 'l'; break;
      case 71: letters += 't'; break;
      case -12: break;  // the closing rest
      default: letters += '?';
    }
  }
  return letters;
}

struct OrderCase {
  const char* name;
  const char* text;
  const char* played;
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

// A segno is '«' (0xAB), a to-coda mark '»' (0xBB) in the note file's code page.
#define SEGNO "\xAB"
#define CODA "\xBB"

const OrderCase kOrderCases[] = {
    // The table of what is written and what is played, P1 … P4 as d, r, m, f.
    {"Repeat", "{4d}4r", "ddr"},
    {"RepeatFromTheStart", "4d}4r", "ddr"},
    {"FirstAndSecondEnding", "{4d[1.\"4r]}[2.\"4m]4f", "drdmf"},
    {"DalSegnoWithTwoEndings", SEGNO "4d[1.\"4r][2.\"4m!4f" SEGNO, "drfdm"},
    {"DalSegnoPastAnOpenEnding", SEGNO "4d[1.\"4r]4m" SEGNO "4f", "drmdf"},
    {"DalSegnoAlFine", SEGNO "4d!4r" SEGNO, "drd"},
    {"DalSegnoToTheMarkAgain", SEGNO "4d4r" SEGNO, "drdr"},
    {"ToCodaWithTheCodaMarked", SEGNO "4d" CODA "4r" SEGNO CODA "4m", "drdm"},
    {"ToCodaBehindTheDalSegno", SEGNO "4d" CODA "4r" SEGNO "4m", "drdm"},
    // The rest of the rules.
    {"RepeatedTwiceThenOn", "4s{4d4r}4m{4f}4l", "sdrdrmffl"},
    {"LabelIsNeverPlayed", "{4d[4r.\"4m]}[8s8l\"4f]", "dmdf"},
    {"EndMarkBeforeAnyDalSegnoIsABarLine", "4d!4r", "dr"},
    {"VoltaRightBehindARepeatEndIsPassedOver", "{4d}[1.\"4r]4m", "ddm"},
    {"MissingQuoteEndsTheWalk", "4d[1.4r4m", "d"},
    {"DalSegnoMarkWithNothingBehindIt", SEGNO "4d" CODA "4r" SEGNO, "drd"},
    // Left open, and what the walk does: a kind-2 group reached again before any dal segno jump has
    // nowhere to go, so the piece ends there.
    {"OpenEndingReachedAgainBeforeADalSegnoEnds", "{4s[1.\"4d]4r}4m", "sdrs"},
    // The first ending's ']' of a two-ending group jumps on before any dal segno, with no saved repeat
    // start: the start of the text.
    {"SavedRepeatStartIsTheStartOfTheText", "4s{4d[1.\"4r][2.\"4m!4f}4l", "sdrfsdm"},
    // A third volta level plays as plain notes, its label passed over.
    {"ThirdVoltaLevelPlaysPlain", "[a\"4d]4r[b\"4m]4f[c\"4s]4l", "drmfsl"},
    {"PairAfterTwoOpenEndingsPlaysPlain", "[a\"4d]4r[b\"4m]4f[c\"4s][d\"4l]4t", "drmfslt"},
    // A to-coda mark behind its own target would go round for ever: the piece ends at it.
    {"ToCodaBehindItsTargetEnds", SEGNO "4d" CODA "4r" SEGNO "4m" CODA "4f", "drdm"},
};

class OrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderTest, PlaysInOrder) {
  const OrderCase& c = GetParam();
  // Bars of other lengths become a second usul's; the second metronome keeps them playing.
  Walk walk;
  const WalkedPiece piece = walk.Play(c.text);
  ASSERT_TRUE(piece.finished);
  EXPECT_EQ(PlayedLetters(piece), c.played);
  EXPECT_TRUE(walk.port.messages.empty());
  ASSERT_FALSE(piece.melody[1].empty());
  EXPECT_EQ(piece.melody[1].back().ticks, 960);
}

INSTANTIATE_TEST_SUITE_P(Order, OrderTest, testing::ValuesIn(kOrderCases),
                         [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

TEST(Order, EndlessJumpsWithoutNotesStillEnd) {
  // Every jump here lands where it came from, and there is no note to fill the melody.
  for (const char* text : {SEGNO CODA SEGNO CODA CODA, "{}}}", SEGNO "[\"]" SEGNO "[\"]"}) {
    Walk walk;
    EXPECT_TRUE(walk.Play(text).finished) << text;
  }
}

// What the walk leaves as its steps: one a symbol passed in playing order, each stretch that is
// played again counted again (what the bench of walks made slow by repeats measures them by).
TEST(Order, EveryStepPlayedIsCountedOnce) {
  const struct {
    const char* text;
    long long steps;
  } cases[] = {
      // The line's end, which the text keeps, is the last step of a walk that reaches it.
      {"4d|4r", 4},             // a note is one step, its digit and letter
      {"4d  4r", 5},            // a blank is one
      {"{4d}4r", 7},            // '{' 4d '}' 4d '}' 4r
      {SEGNO "4d4r" SEGNO, 7},  // the mark reached again ends the piece there
      // '{' 4d '[' 4r ']' '}' 4d '[' 4m ']' 4f: a label is passed within its bracket's step
      {"{4d[1.\"4r]}[2.\"4m]4f", 12},
  };
  for (const auto& c : cases) {
    Walk walk;
    ASSERT_TRUE(walk.Play(c.text).finished) << c.text;
    EXPECT_EQ(walk.renderer.walkSteps, c.steps) << c.text;
  }
}

// The kudüm follows the played order bar by bar: one cycle at each bar line reached.
TEST(KudumAcrossJumps, OneCyclePerPlayedBar) {
  struct Case {
    const char* text;
    int bars;  // bars played, as the melody has them
  };
  const Case cases[] = {
      {"{4d4r|4m4f}4s4l|", 5},
      // The ending right behind '}' is passed over, bar line and all: its bar gets no cycle.
      {"4d4r|{4m4f|4s4l}[1.\"4t4d|][2.\"4r4m|]", 6},
      // A dal segno mark right before a bar line renders that bar line's cycle, both times.
      {SEGNO "4d4r|4m4f" SEGNO "|4s4l|", 4},
  };
  for (const Case& c : cases) {
    Walk walk;
    // 2/4: "Nîm Sofyan", two strokes of a quarter each.
    const WalkedPiece piece = walk.Play(c.text, 2, 4);
    ASSERT_TRUE(piece.finished) << c.text;
    EXPECT_EQ(static_cast<int>(piece.kudum[1].size()), 2 * c.bars) << c.text;
    // Melody without its closing rest, and the kudüm, last as long.
    EXPECT_EQ(TotalTicks(piece.melody[1]) - 960, TotalTicks(piece.kudum[1])) << c.text;
    EXPECT_EQ(TotalTicks(piece.kudum[0]), TotalTicks(piece.kudum[1])) << c.text;
  }
}

// A dal segno mark that is no bar line of its own hands over the position after it, where no bar
// line stands: the bar it ends gets no cycle, on either pass. Written before a bar line, as above, it
// gets one.
TEST(KudumAcrossJumps, DalSegnoMarkInsideABarRendersNoCycle) {
  Walk walk;
  const WalkedPiece piece = walk.Play(SEGNO "4d4r|4m4f" SEGNO "4s4l|", 2, 4);
  ASSERT_TRUE(piece.finished);
  EXPECT_EQ(PlayedLetters(piece), "drmfdrmf");
  EXPECT_EQ(piece.kudum[1].size(), 4u);
}

}  // namespace
