// The walk of the core: notes, rests, grace notes, accidentals, groups, the music it is given
// (transposition, octaves, kudüm usuls), bars and usul sections, read back from the track buffers,
// with a port that records what the walk asks and says.
#include <gtest/gtest.h>

#include "support/NoteText.h"
#include "support/RecordingPort.h"

namespace {

std::string FourFour(std::string_view text, std::vector<std::pair<int, int>> keySig = {{0, 0}}) {
  return NoteFileBytes(keySig, 4, 4, text);
}

// One walk of a note file with the dialog's starting music, changed by `choose`.
struct Walk {
  Renderer renderer;
  Score score;
  RecordingPort port;

  WalkedPiece Play(std::string_view bytes,
                   const std::function<void(PlayChoices&, const UsulIdentification&)>& choose = {}) {
    return WalkNoteFile(renderer, score, bytes, port, [&](PlayChoices& choices) {
      if (choose) choose(choices, IdentifyUsuls(score.bars, score.note.meterDen));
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
  // "Cifte Düyek" (8 strokes); at 15 it is a bar line: two bars of "Düyek" (5 strokes each).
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

TEST(UsulSections, SecondUsulBarsPlayAtTheSecondMetronome) {
  // 4/4 then 3/4: "Sofyan", then "Semâî"; metronomes 90 and 60 give 22 ticks a unit in the second.
  Walk walk;
  walk.port.metronomes = {90, 60};
  const WalkedPiece piece = walk.Play(FourFour("4d4d4d4d|4r4r4r|4m4m4m4m|"));
  ASSERT_EQ(piece.melody[0].size(), 12u);
  EXPECT_EQ(piece.melody[0][0].ticks, 240);
  EXPECT_EQ(piece.melody[0][4].ticks, 16 * 22);
  EXPECT_EQ(piece.melody[0][8].ticks, 240);
  EXPECT_EQ(piece.melody[0][11].ticks, 960);
  // Each bar's cycle at its own unit: 4 beats of 240, 3 of 352, 4 of 240.
  EXPECT_EQ(TotalTicks(piece.kudum[1]), 4 * 240 + 3 * 352 + 4 * 240);
  EXPECT_EQ(walk.renderer.articulation.unitTicks, 15);
  EXPECT_EQ(walk.port.exchanges, 1);  // at the first bar of the second usul, once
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

TEST(UsulSections, UnitNeverFallsBelowOneTick) {
  Walk walk;
  walk.port.metronomes = {4, 1000};
  const WalkedPiece piece = walk.Play(FourFour("4d4d4d4d|4r4r4r|"));
  ASSERT_TRUE(piece.finished);
  EXPECT_EQ(piece.melody[0][4].ticks, 16);  // 4 × 15 / 1000 is 0: one tick a unit
  EXPECT_EQ(piece.melody[0][4].gap, 6);
}

}  // namespace
