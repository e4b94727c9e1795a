// The walk of the core: notes, rests, grace notes, accidentals, groups, the music it is given
// (transposition, octaves, kudüm usuls), bars and usul sections, read back from the track buffers,
// with a port that records what the walk asks and says.
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "support/NoteText.h"
#include "support/RecordingPort.h"

namespace {

std::string FourFour(std::string_view text, std::vector<std::pair<int, int>> keySig = {{0, 0}}) {
  return NoteFileBytes(keySig, 4, 4, text);
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// One walk of a note file with the dialog's starting music, changed by `choose`.
struct Walk {
  Renderer renderer;
  Score score;
  RecordingPort port;

  WalkedPiece Play(std::string_view bytes,
                   const std::function<void(PlayChoices&, const UsulIdentification&)>& choose = {}) {
    return WalkNoteFile(renderer, score, bytes, port, [&](PlayChoices& choices) {
      if (choose) choose(choices, IdentifyUsuls(score));
    });
  }
};

// The first notes of a text played with the dialog's starting music: aheng "Mansur" (12 semitones up),
// "Elektrobas (pes)" an octave below that, "Shakuhachi (Japon neyi)" at it.
struct NoteCase {
  const char* name;
  const char* text;
  std::vector<MelodyNote> first;  // instrument 1
  std::vector<int> secondKeys;    // instrument 2, note by note
};

void PrintTo(const NoteCase& c, std::ostream* out) { *out << c.name; }

const NoteCase kNoteCases[] = {
    // key, bend byte, gap, ticks, velocity
    {"Quarter", "4d", {{60, 64, 6, 240, 64}}, {72}},
    {"SharpAddsASemitoneWithItsOwnBend", "#4d", {{61, 61, 6, 240, 64}}, {73}},
    {"BigSharpOnALowLetter", "$8Q", {{43, 57, 6, 120, 64}}, {55}},
    {"Dotted", "4d.", {{60, 64, 6, 360, 64}}, {72}},
    {"DottedEighth", "8d.", {{60, 64, 6, 180, 64}}, {72}},
    {"OnlyOneDotCounts", "4d..4r", {{60, 64, 6, 360, 64}, {62, 64, 6, 240, 64}}, {72, 74}},
    {"TripletQuarter", "(4d4r4m3", {{60, 64, 6, 160, 64}, {62, 64, 0, 160, 64}, {64, 65, 0, 160, 64}}, {72, 74, 76}},
    {"TripletEighths", "(8d8r8m3", {{60, 64, 6, 80, 64}, {62, 64, 0, 80, 64}, {64, 65, 0, 80, 64}}, {72, 74, 76}},
    {"DottedTripletTruncates", "(8d.3", {{60, 64, 6, 120, 64}}, {72}},
    {"SlurHasNoGapAfterItsFirstNote",
     "4d(4r4m)4f",
     {{60, 64, 6, 240, 64}, {62, 64, 6, 240, 64}, {64, 65, 0, 240, 64}, {65, 62, 6, 240, 64}},
     {72, 74, 76, 77}},
    {"RestCentresTheBendAndTakesNoDot",
     "#4d4?.4r",
     {{61, 61, 6, 240, 64}, {0, 64, 6, 240, 64}, {62, 64, 6, 240, 64}},
     {73, 0, 74}},
    // The grace note's search skips the character after its letter: "4r" is not seen, "8m" is.
    {"GraceNoteBeforeAShortNoteTakesOneUnit",
     "0d4r8m",
     {{60, 64, 0, 15, 32}, {62, 64, 0, 225, 64}, {64, 65, 6, 120, 64}},
     {72, 74, 76}},
    {"GraceNoteBeforeALongNoteTakesTwo", "0d#4r", {{60, 64, 0, 30, 32}, {63, 62, 0, 210, 64}}, {72, 75}},
    {"AccidentalHoldsInEveryOctaveUntilTheBar",
     "#4d4u|4d",
     {{61, 61, 6, 240, 64}, {73, 61, 6, 240, 64}, {60, 64, 6, 240, 64}},
     {73, 85, 72}},
    {"AccidentalBeforeAGroup", "-(4t4d)", {{71, 60, 6, 240, 64}, {60, 64, 0, 240, 64}}, {83, 72}},
    {"KomaFlatAndBakiyeFlat", "-4t b4m", {{71, 60, 6, 240, 64}, {63, 68, 6, 240, 64}}, {83, 75}},
};

class NoteTest : public testing::TestWithParam<NoteCase> {};

TEST_P(NoteTest, RendersKeysBendsAndTicks) {
  const NoteCase& c = GetParam();
  Walk walk;
  walk.renderer.articulation.gapTicks =
      6;  // left by an earlier rendering: the first note of a group at the start keeps it
  const WalkedPiece piece = walk.Play(FourFour(c.text));
  ASSERT_TRUE(piece.finished);
  ASSERT_GE(piece.melody[0].size(), c.first.size() + 1);
  for (size_t i = 0; i < c.first.size(); ++i) {
    const MelodyNote& want = c.first[i];
    const MelodyNote& got = piece.melody[0][i];
    EXPECT_EQ(got.key, want.key) << "note " << i;
    EXPECT_EQ(got.bendByte, want.bendByte) << "note " << i;
    EXPECT_EQ(got.gap, want.gap) << "note " << i;
    EXPECT_EQ(got.ticks, want.ticks) << "note " << i;
    EXPECT_EQ(got.velocity, want.velocity) << "note " << i;
    EXPECT_EQ(piece.melody[1][i].key, c.secondKeys[i]) << "note " << i;
    EXPECT_EQ(piece.melody[1][i].ticks, want.ticks) << "note " << i;
  }
  // Then the closing rest of a whole note.
  const MelodyNote& closing = piece.melody[0][c.first.size()];
  EXPECT_EQ(closing.key, 0);
  EXPECT_EQ(closing.ticks, 960);
  EXPECT_EQ(piece.melody[0].size(), c.first.size() + 1);
  EXPECT_TRUE(walk.port.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Notes, NoteTest, testing::ValuesIn(kNoteCases),
                         [](const testing::TestParamInfo<NoteCase>& info) { return info.param.name; });

TEST(Notes, KeySignatureAltersItsStepAgainAfterEveryBar) {
  Walk walk;
  // Step 5 (D, d, u) raised by '#', step 4 (T, t) lowered a koma.
  const WalkedPiece piece = walk.Play(FourFour("4d4t=4d4u|4d4T4d4u|", {{3, 5}, {6, 4}}));
  std::vector<int> keys;
  for (const MelodyNote& note : piece.melody[1]) keys.push_back(note.key);
  EXPECT_EQ(keys, (std::vector<int>{73, 83, 72, 84, 73, 71, 73, 85, 0}));
}

TEST(Notes, KeySignatureCodeThatNamesNoAccidentalAltersNothing) {
  Walk walk;
  const WalkedPiece piece = walk.Play(FourFour("4d4r|", {{9, 5}, {-3, 6}}));
  ASSERT_EQ(piece.melody[1].size(), 3u);
  EXPECT_EQ(piece.melody[1][0].key, 72);
  EXPECT_EQ(piece.melody[1][0].bendByte, 64);
  EXPECT_EQ(piece.melody[1][1].key, 74);
}

TEST(Bars, EachBarLineAddsTheUsulCycleOfTheBarBeforeIt) {
  Walk walk;
  // 2/4: "Nîm Sofyan", a1 x1, one cycle per bar, none for the notes after the last bar line.
  const WalkedPiece piece = walk.Play(NoteFileBytes({{0, 0}}, 2, 4, "4d4r|4m4f||4s"));
  ASSERT_EQ(piece.kudum[1].size(), 4u);
  EXPECT_EQ(piece.kudum[1][0].key, 45);
  EXPECT_EQ(piece.kudum[1][1].key, 47);
  EXPECT_EQ(TotalTicks(piece.kudum[1]), 960);
  EXPECT_EQ(TotalTicks(piece.kudum[0]), 960);
  EXPECT_EQ(piece.melody[0].size(), 6u);
}

TEST(Bars, SlashInLongCyclesResetsAccidentalsButRendersNoCycle) {
  // 16 quarters written with a '/' in the middle. From 16 on, '/' only divides the cycle: one bar of
  // "Çifte Düyek" (8 strokes); at 15 it is a bar line: two bars of "Düyek" (5 strokes each).
  const std::string half = "4d4d4d4d4d4d4d4d";
  const std::string text = "#" + half + "/" + half + "|";
  for (const auto& [numerator, strokes] : {std::pair{16, 8u}, std::pair{15, 10u}}) {
    Walk walk;
    // The first usul of the family, as the user picks it.
    const WalkedPiece piece = walk.Play(
        NoteFileBytes({{0, 0}}, numerator, 4, text),
        [](PlayChoices& choices, const UsulIdentification& found) { choices.kudum[0] = found.usuls[0].family.first; });
    ASSERT_EQ(piece.melody[1].size(), 17u) << numerator;
    EXPECT_EQ(piece.melody[1][7].key, 73) << numerator;
    EXPECT_EQ(piece.melody[1][8].key, 72) << numerator;  // natural again after the '/'
    EXPECT_EQ(piece.kudum[1].size(), strokes) << numerator;
    EXPECT_EQ(TotalTicks(piece.kudum[1]), 16 * 240) << numerator;
  }
}

// The second usul's bars keep the unit of 15 ticks; the walk keeps each change of usul at the
// tick of buffer 0 where the bar's first note starts, for the file's tempo track.
TEST(UsulSections, ChangesOfUsulAreKeptAtTheirTicks) {
  struct Case {
    const char* name;
    const char* text;                          // 4/4: bars of 4 quarters are the first usul's, of 3 the second's
    std::vector<std::pair<int, int>> changes;  // tick, usul
    int exchanges;
  };
  const Case cases[] = {
      {"OneUsul", "4d4d4d4d|4d4d4d4d|", {}, 0},
      {"IntoTheSecond", "4d4d4d4d|4r4r4r|4m4m4m|", {{960, 2}}, 1},
      {"BackAndForth", "4d4d4d4d|4r4r4r|4m4m4m4m|8d8d4r4r|4m4m4m4m|", {{960, 2}, {1680, 1}, {2640, 2}, {3360, 1}}, 1},
      // A dotted note, a triplet and a grace note before the change: the tick is what they wrote.
      {"AfterShorterNotes", "4d.8r(8d8r8m3(8d8r8m3|0d4r4r4r|4m4m4m4m|", {{960, 2}, {1680, 1}}, 1},
      // A repeat plays the change again, each time at its own tick.
      {"Repeated", "{4d4d4d4d|4r4r4r}4d4d4d4d|", {{960, 2}, {1680, 1}, {2640, 2}, {3360, 1}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walk walk;
    walk.port.metronomes = {90, 60};
    const WalkedPiece piece = walk.Play(FourFour(c.text));
    ASSERT_TRUE(piece.finished);
    std::vector<std::pair<int, int>> changes;
    for (const UsulChange& change : walk.renderer.tracks.usulChanges) changes.emplace_back(change.tick, change.usul);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(walk.port.exchanges, c.exchanges);  // at the first bar of the second usul, once
    // The second usul's quarters last 240 ticks too, or the ticks after its first bar would differ.
    EXPECT_EQ(walk.renderer.articulation.unitTicks, 15);
  }
}

TEST(UsulSections, SecondUsulBarsKeepTheUnitWhateverTheMetronomes) {
  for (const RenderPort::Metronomes metronomes :
       {RenderPort::Metronomes{90, 60}, RenderPort::Metronomes{4, 1000}, RenderPort::Metronomes{1000, 4}}) {
    SCOPED_TRACE(std::to_string(metronomes.tempo1) + " " + std::to_string(metronomes.tempo2));
    Walk walk;
    walk.port.metronomes = metronomes;
    walk.renderer.articulation.unitTicks = 22;  // what an earlier walk may have left
    const WalkedPiece piece = walk.Play(FourFour("4d4d4d4d|4r4r4r|4m4m4m4m|"));
    ASSERT_TRUE(piece.finished);
    ASSERT_EQ(piece.melody[0].size(), 12u);
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(piece.melody[0][i].ticks, 240) << i;
    EXPECT_EQ(piece.melody[0][4].gap, 6);
    EXPECT_EQ(piece.melody[0][11].ticks, 960);
    // Each bar's cycle at the same unit: 4 beats of 240, 3, and 4 again.
    EXPECT_EQ(TotalTicks(piece.kudum[1]), 11 * 240);
  }
}

// A piece of ten eighths that changes to four quarters: the note file's second time signature makes
// the 4/4 bars four beats of "Sofyan", whose strokes the kudüm plays at a quarter a beat; without it
// they are eight eighths, a family to choose from, and the kudüm is silent in them.
TEST(UsulSections, SecondTimeSignatureScalesTheSecondUsulsStrokes) {
  const std::string piece = NoteFileBytes({{0, 0}}, 10, 8, "4d4r4m4f8s8l|4d4r4m4f8s8l|2d2r|2m2f|");
  const std::vector<int> curcuna = {240, 120, 240, 240, 240, 120};  // "a2b1y2a2y2x1", 120 ticks a beat
  struct Case {
    const char* name;
    const char* trailer;
    std::vector<int> secondBar;  // the strokes of each 4/4 bar
  };
  const Case cases[] = {
      {"NoSecondMeter", "", {}},
      {"QuarterBeats", "meter2=4/4\r\n", {480, 240, 240}},  // "a2b1x1", 240 ticks a beat
      {"SameDenominatorAsTheFirst", "meter2=8/8\r\n", {}},
  };
  for (const Case& c : cases) {
    Walk walk;
    walk.port.metronomes = {90, 90};
    const WalkedPiece walked = walk.Play(piece + c.trailer, [](PlayChoices& choices, const UsulIdentification&) {
      choices.kudum[0] = 15;  // "Aksak Semâî/Curcuna"
    });
    ASSERT_TRUE(walked.finished) << c.name;
    std::vector<int> expected;
    for (int bar = 0; bar < 2; ++bar) expected.insert(expected.end(), curcuna.begin(), curcuna.end());
    for (int bar = 0; bar < 2; ++bar) expected.insert(expected.end(), c.secondBar.begin(), c.secondBar.end());
    for (int buffer = 0; buffer < 2; ++buffer) {
      std::vector<int> ticks;
      for (const KudumStroke& stroke : walked.kudum[buffer]) ticks.push_back(stroke.ticks);
      EXPECT_EQ(ticks, expected) << c.name << " buffer " << buffer + 2;
    }
    // Every bar's strokes as long as its notes: the kudüm keeps step with the melody (but for the
    // closing whole rest).
    if (!c.secondBar.empty()) {
      EXPECT_EQ(TotalTicks(walked.kudum[1]), TotalTicks(walked.melody[0]) - 960) << c.name;
    }
  }
}

// The music the walk is given moves every note: the transposition for both instruments, an octave
// down for one, or for both.
TEST(Music, TranspositionAndOctavesMoveTheKeys) {
  struct Case {
    const char* name;
    int transposition;
    int octave0, octave1;
    int key0, key1;  // of "4d"
  };
  const Case cases[] = {
      {"AsWritten", 0, 0, 0, 60, 60},  // d is C4
      {"Mansur", 12, -1, 0, 60, 72},
      {"DownAThirdBothLow", -3, -1, -1, 45, 45},
      {"SecondLow", 20, 0, -1, 80, 68},
  };
  for (const Case& c : cases) {
    Walk walk;
    const WalkedPiece piece = walk.Play(FourFour("4d#4d"), [&](PlayChoices& choices, const UsulIdentification&) {
      choices.transposition = c.transposition;
      choices.octaves[0] = c.octave0;
      choices.octaves[1] = c.octave1;
    });
    ASSERT_EQ(piece.melody[0].size(), 3u) << c.name;
    EXPECT_EQ(piece.melody[0][0].key, c.key0) << c.name;
    EXPECT_EQ(piece.melody[1][0].key, c.key1) << c.name;
    // The sharp's semitone on top, and its bend whatever the transposition.
    EXPECT_EQ(piece.melody[0][1].key, c.key0 + 1) << c.name;
    EXPECT_EQ(piece.melody[0][1].bendByte, 61) << c.name;
  }
}

// The kudüm plays the usul it is given for each usul's bars, and nothing for kNoUsul.
TEST(Music, EachUsulsBarsPlayTheirOwnKudumUsul) {
  // 4/4 then 3/4: catalogue entries 2 ("Sofyan", 3 strokes) and 1 ("Semâî", 3 strokes).
  const std::string text = FourFour("4d4d4d4d|4r4r4r|");
  struct Case {
    int usul1, usul2;
    size_t strokes;
  };
  for (const Case& c : {Case{2, 1, 6u}, Case{2, kNoUsul, 3u}, Case{kNoUsul, 1, 3u}, Case{kNoUsul, kNoUsul, 0u},
                        Case{51, kNoUsul, 63u}}) {
    Walk walk;
    walk.port.metronomes = {90, 90};
    const WalkedPiece piece = walk.Play(text, [&](PlayChoices& choices, const UsulIdentification&) {
      choices.kudum = {c.usul1, c.usul2};
    });
    ASSERT_TRUE(piece.finished);
    EXPECT_EQ(piece.kudum[1].size(), c.strokes) << c.usul1 << " " << c.usul2;
  }
}

// Without a second metronome the walk stops at the second usul's first bar, with its message and
// nothing for the writer; a walk that never reaches the second usul never asks.
TEST(UsulSections, SecondUsulWithoutASecondMetronomeStopsTheWalk) {
  Walk walk;
  const WalkedPiece piece = walk.Play(FourFour("4d4d4d4d|4r4r4r|"));
  EXPECT_FALSE(piece.finished);
  EXPECT_EQ(walk.port.exchanges, 1);
  ASSERT_EQ(walk.port.messages.size(), 1u);
  EXPECT_EQ(walk.port.messages[0].first, RenderMessage::NoSecondTempo);

  Walk oneUsul;
  EXPECT_TRUE(oneUsul.Play(FourFour("4d4d4d4d|4r4r4r4r|")).finished);
  EXPECT_EQ(oneUsul.port.exchanges, 0);
  EXPECT_TRUE(oneUsul.port.messages.empty());
}

TEST(Walk, EmptyTextAndFailedLinePlayOnlyTheClosingRest) {
  for (const std::string& file : {FourFour(""), std::string("0\r\n0\r\n0\r\n4\r\n4\r\n\n")}) {
    Walk walk;
    const WalkedPiece piece = walk.Play(file);
    ASSERT_TRUE(piece.finished);
    ASSERT_EQ(piece.melody[0].size(), 1u);
    EXPECT_EQ(piece.melody[0][0].key, 0);
    EXPECT_EQ(piece.melody[0][0].ticks, 960);
    EXPECT_EQ(walk.renderer.tracks.melodyLen, 13);
  }
}

using Told = std::vector<std::pair<RenderMessage, int>>;  // messages, with the bar they name

struct MessageCase {
  const char* name;
  const char* text;
  Told messages;
  int notes;  // notes and rests played, the closing rest included
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

constexpr std::pair<RenderMessage, int> kNote = {RenderMessage::NoteFault, 0};
constexpr std::pair<RenderMessage, int> Accidental(int bar) { return {RenderMessage::AccidentalFault, bar}; }

const MessageCase kMessageCases[] = {
    {"DigitWithoutALetter", "4d4x4r", {kNote}, 3},
    {"GraceNoteWithoutALetter", "0?4r", {kNote}, 2},
    {"AccidentalNotBeforeANote", "4d4r|4m#5x4f", {Accidental(2), kNote}, 5},
    {"AccidentalBeforeARest", "#4?", {Accidental(1)}, 2},
    {"BarsWithoutNotesAreNotCounted", "||4d|||#x", {Accidental(2)}, 2},
    // A fault is told once where it stands, also when a repeat plays it again; and only the first ten
    // faults of a piece are told, so that a broken file does not ask for a click per symbol.
    {"FaultPlayedAgainIsToldOnce", "4d4x}4r", {kNote}, 4},
    {"OnlyTheFirstTenFaultsAreTold", "#x#x#x#x#x#x#x#x#x#x#x#x4d", Told(10, Accidental(1)), 2},
};

class MessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, IsToldAndTheWalkGoesOn) {
  const MessageCase& c = GetParam();
  Walk walk;
  const WalkedPiece piece = walk.Play(FourFour(c.text));
  EXPECT_EQ(walk.port.messages, c.messages);
  EXPECT_TRUE(piece.finished);
  EXPECT_EQ(static_cast<int>(piece.melody[0].size()), c.notes);
}

INSTANTIATE_TEST_SUITE_P(Messages, MessageTest, testing::ValuesIn(kMessageCases),
                         [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

// A repeat inside a dal segno, over thousands of bars: every pass is played, in order.
TEST(Sizes, LongPieceWithRepeatsPlaysEveryRepeat) {
  const std::string text = "\xAB{" + Bars("drmf", 2500) + "}" + Bars("sltu", 500) + "\xAB";
  Walk walk;
  const WalkedPiece piece = walk.Play(FourFour(text));
  ASSERT_TRUE(piece.finished);
  EXPECT_TRUE(walk.port.messages.empty());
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
  Walk walk;
  const WalkedPiece piece = walk.Play(NoteFileBytes({{0, 0}}, 2, 4, Repeat("2d|", 300)));
  ASSERT_TRUE(piece.finished);
  EXPECT_EQ(piece.melody[0].size(), 301u);
  EXPECT_EQ(TotalTicks(piece.kudum[0]), 300 * 480L);  // "Nîm Sofyan", chosen at once: a half note
  EXPECT_EQ(TotalTicks(piece.kudum[1]), 300 * 480L);
}

TEST(Limits, KudumThatDoesNotFitStopsWithItsMessage) {
  // "Darb-i Fetih" (88 quarters, 567 bytes a cycle): 470 bars played four times pass the bytes of a
  // kudüm track, while their melody still fits its own.
  std::string bar;
  for (int i = 0; i < 22; ++i) bar += "1d";
  std::string text;
  for (int i = 0; i < 470; ++i) text += bar + "|";
  Walk walk;
  const WalkedPiece piece = walk.Play(NoteFileBytes({{0, 0}}, 88, 4, "\xAB{" + text + "}\xAB"));
  EXPECT_FALSE(piece.finished);
  EXPECT_EQ(walk.port.messages, (Told{{RenderMessage::KudumFull, 0}}));
}

// A text whose jumps go round for ever, with no note on the way after the first: the walk ends with
// its message, and nothing is played.
TEST(Limits, WalkThatNeverEndsStopsWithItsMessage) {
  Walk walk;
  const WalkedPiece piece =
      walk.Play(FourFour("\xAB\xBB"
                         "4d|\xAB[1.\"]}"));
  EXPECT_FALSE(piece.finished);
  EXPECT_EQ(walk.port.messages, (Told{{RenderMessage::Endless, 0}}));
}

// The same round with notes on it, in a long text: it is found to go round within a few turns, long
// before its notes would fill a track or the walk would take its last step.
TEST(Limits, RoundWithNotesIsFoundBeforeItFillsATrack) {
  Walk walk;
  const WalkedPiece piece =
      walk.Play(FourFour("\xAB\xBB"
                         "4d|\xAB[1.\"4r]}" +
                         std::string(60000, ' ')));
  EXPECT_FALSE(piece.finished);
  EXPECT_EQ(walk.port.messages, (Told{{RenderMessage::Endless, 0}}));
}

TEST(RendererLife, GapOfTheLastRenderingCarriesIntoAGroupAtTheStart) {
  Walk walk;
  walk.renderer.articulation.gapTicks = 6;
  // The first walk ends inside a group, gap 0; the second starts with that gap.
  ASSERT_TRUE(walk.Play(FourFour("(4d4r")).finished);
  const WalkedPiece piece = walk.Play(FourFour("(4d4r"));
  ASSERT_EQ(piece.melody[0].size(), 3u);
  EXPECT_EQ(piece.melody[0][0].gap, 0);
  EXPECT_EQ(piece.melody[0][1].gap, 0);
}

// The guide's table of what the accidentals sound, in whole cents, against what the walk renders: each accidental
// before each note letter, and the natural note, rendered and read back. A pitch-bend byte moves the key by 200 cents
// over 64 steps, FluidSynth's usual range.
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
  Walk walk;
  const WalkedPiece piece = walk.Play(FourFour(text));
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
