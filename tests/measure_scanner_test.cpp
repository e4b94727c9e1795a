// The measure scanner: durations, dots, triplets, bar symbols and marks, "/" in long cycles, the
// stop at a third measure value, the full bar table; SymbolIndex, its tables, and ErrorLocation.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "score/Symbols.h"
#include "support/NoteText.h"

namespace {

struct ScanCase {
  const char* name;
  int meterNum;
  std::string text;  // the note line
  int usul1, usul2;  // measure values, -1 for none
  std::vector<int> barPos;
  std::vector<int> barUsul;
};

std::vector<ScanCase> ScanCases() {
  return {
      {"TwoEqualMeasures", 4, "4D4R|4M4F|", 64, -1, {4, 9}, {1, 1}},
      {"WholeNote", 4, "1D|", 128, -1, {2}, {1}},
      {"HalfNote", 4, "2D|", 64, -1, {2}, {1}},
      {"QuarterNote", 4, "4D|", 32, -1, {2}, {1}},
      {"ThirtySecondNote", 4, "5D|", 4, -1, {2}, {1}},
      {"SixtyFourthNote", 4, "6D|", 2, -1, {2}, {1}},
      {"SixteenthNote", 4, "7D|", 8, -1, {2}, {1}},
      {"EighthNote", 4, "8D|", 16, -1, {2}, {1}},
      {"RestCounts", 4, "4?4D|", 64, -1, {4}, {1}},
      {"LowerCaseAndHighLetters", 4, "4d4q4Q|", 96, -1, {6}, {1}},
      // A digit not directly followed by a letter or "?" is no note: dots, accidentals, grace notes.
      {"DotBeforeTheLetterAddsNothing", 4, "4D4.D|", 32, -1, {5}, {1}},
      {"AccidentalBeforeTheLetterAddsNothing", 4, "4D4#R|", 32, -1, {5}, {1}},
      {"GraceNoteAddsNothing", 4, "4D0R4M|", 64, -1, {6}, {1}},
      {"DottedQuarter", 4, "4D.|", 48, -1, {3}, {1}},
      {"OnlyOneDotCounts", 4, "4D..|", 48, -1, {4}, {1}},
      {"DottedEighths", 4, "8D.8R.|", 48, -1, {6}, {1}},
      {"Triplet", 4, "(8D8R8M3)|", 32, -1, {9}, {1}},
      {"GroupClosedBeforeTheThreeIsNoTriplet", 4, "(8D8R8M)3|", 48, -1, {9}, {1}},
      {"SlurKeepsFullLengths", 4, "(4D4R)|", 64, -1, {6}, {1}},
      // 2 × 16 × 3/2 + 2 × 16 = 80 thirds: the measure value is divided once, at the bar line.
      {"DottedNoteInTripletDividesAtTheBar", 4, "(8D.8R3)|", 26, -1, {8}, {1}},
      {"TripletEndsAtTheThree", 4, "(4D4R4M3)4F|", 96, -1, {11}, {1}},
      {"TripletOverABarLine", 4, "(4D4R|4M3)|", 42, 21, {5, 10}, {1, 2}},
      {"EveryBarSymbolClosesAMeasure", 4, "4D{4D4R}2D!4D|", 32, 64, {2, 7, 10, 13}, {1, 2, 2, 1}},
      {"EmptyMeasureRepeatsTheValue", 4, "2D|4D4R|", 64, -1, {2, 7}, {1, 1}},
      {"DoubleBarLineRepeatsTheValue", 4, "4D||", 32, -1, {2, 3}, {1, 1}},
      {"SecondValue", 4, "2D|4D|2D|", 64, 32, {2, 5, 8}, {1, 2, 1}},
      {"ThirdValueStops", 4, "2D|4D|8D|4D|", -1, 32, {2, 5}, {1, 2}},
      {"LeadingBarLineHasNoMeasure", 4, "|4D|", 32, -1, {0, 3}, {1, 1}},
      {"NotesAfterTheLastBarAreNotMeasured", 4, "4D|2D", 32, -1, {2}, {1}},
      {"NoBarSymbol", 4, "4D4R", -1, -1, {}, {}},
      {"NothingButTheEnd", 4, "", -1, -1, {}, {}},
      // "/" divides long cycles only: from 16 beats on it is passed over.
      {"SlashClosesBelowSixteen", 15, "4D/4R|", 32, -1, {2, 5}, {1, 1}},
      {"SlashDividesFromSixteen", 16, "4D/4R|", 64, -1, {5}, {1}},
      // A mark before a bar line measures the measure; the bar line then finds it empty.
      {"ToCodaBeforeBarLine", 4, "4D4R\xBB|4M4F|", 64, -1, {4, 5, 10}, {1, 1, 1}},
      {"ToCodaBeforeEndMarkOverAt", 4, "4D\xBB@!", 32, -1, {2, 4}, {1, 1}},
      {"SegnoAfterBarLineClosesNothing",
       4,
       "4D4R|\xAB"
       "4M4F|",
       64,
       -1,
       {4, 5, 10},
       {1, 1, 1}},
      // Its entry empties the sum all the same: the notes before it are lost to the measure.
      {"SegnoInsideAMeasureClosesNothing",
       4,
       "4D\xAB"
       "4R|",
       32,
       -1,
       {2, 5},
       {1, 1}},
      {"MarkAtTheEndMeasuresNothing", 4, "4D4R|4M\xBB", 64, -1, {4, 7}, {1, 1}},
      {"FirstMarkBeforeAnyMeasureGetsUsulOne",
       4,
       "\xAB"
       "4D|",
       32,
       -1,
       {0, 3},
       {1, 1}},
      // Before a "/" a mark closes the measure up to 16 beats, though "/" itself counts from 16 on.
      {"MarkBeforeSlashAtSixteen", 16, "2D\xBB/4R|", 64, 32, {2, 6}, {1, 2}},
      {"MarkBeforeSlashAboveSixteen", 17, "2D\xBB/4R|", 32, -1, {2, 6}, {1, 1}},
      // A note file saved as UTF-8: the byte before 0xBB is passed over.
      {"Utf8ToCoda", 4, "4D4R\xC2\xBB|4M4F|", 64, -1, {5, 6, 11}, {1, 1, 1}},
  };
}

void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

class ScanTest : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanTest, BuildsTheBarTable) {
  const ScanCase& c = GetParam();
  const Score score = ScoreOf(NoteFileBytes({{0, 0}}, c.meterNum, 4, c.text));
  const BarTable& bars = score.bars;
  EXPECT_EQ(bars.measure1, c.usul1);
  EXPECT_EQ(bars.measure2, c.usul2);
  ASSERT_GE(bars.count, 0);
  EXPECT_EQ(std::vector<int>(bars.pos, bars.pos + bars.count), c.barPos);
  EXPECT_EQ(std::vector<int>(bars.usul, bars.usul + bars.count), c.barUsul);
}

INSTANTIATE_TEST_SUITE_P(NoteTexts, ScanTest, testing::ValuesIn(ScanCases()),
                         [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST(ScanMeasures, FailedNoteLineLeavesNothing) {
  const Score score = ScoreOf("0\r\n0\r\n0\r\n4\r\n4\r\n\n");
  EXPECT_EQ(score.note.length, -1);
  EXPECT_EQ(score.bars.measure1, -1);
  EXPECT_EQ(score.bars.measure2, -1);
  EXPECT_EQ(score.bars.count, 0);
}

TEST(ScanMeasures, ANewScanStartsFromScratch) {
  Score score = ScoreOf(NoteFileBytes({{0, 0}}, 4, 4, "2D|4D|2D|4D|"));
  ASSERT_EQ(score.bars.count, 4);
  ASSERT_EQ(score.bars.measure2, 32);
  score.note = ReadNote(NoteFileBytes({{0, 0}}, 4, 4, "1D|"));
  ScanMeasures(score.note, score.bars);
  EXPECT_EQ(score.bars.count, 1);
  EXPECT_EQ(score.bars.measure1, 128);
  EXPECT_EQ(score.bars.measure2, -1);
}

// A piece of more bars than the table once held: every bar symbol has its entry.
TEST(ScanMeasures, EveryBarOfAPieceOf300BarsGetsItsEntry) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += i % 2 ? "4D|" : "8D8R|";
  const Score score = ScoreOf(NoteFileBytes({{0, 0}}, 4, 4, text));
  const BarTable& bars = score.bars;
  ASSERT_EQ(bars.count, 300);
  EXPECT_EQ(bars.pos[299], static_cast<int>(text.size()) - 1);
  EXPECT_EQ(bars.usul[299], 1);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(bars.value[i], 32) << i;
}

// The bar that holds a text position: the first entry at or after it, the count past the last one.
TEST(ScanMeasures, IndexFindsTheBarOfEveryPosition) {
  const Score score = ScoreOf(NoteFileBytes({{0, 0}}, 4, 4, "4D|4R||4M|8F"));
  ASSERT_EQ(score.bars.count, 4);
  const int expected[] = {0, 0, 0, 1, 1, 1, 2, 3, 3, 3, 4, 4, 4, 4};  // positions 0 to 13, the "@" ends included
  for (int pos = 0; pos < 14; ++pos) EXPECT_EQ(BarEntryAt(score.bars, pos), expected[pos]) << "position " << pos;
  EXPECT_EQ(BarEntryAt(score.bars, -1), 0);
  EXPECT_EQ(BarEntryAt(score.bars, kNoteTextSize + 5), 4);
}

// The index answers as a search of the text would, at every position, across the stretches of 64
// characters it keeps its bits in: the first place of each look-ahead's kind at or after it (the
// text's length when none comes), and each position's bar entry. Texts of symbols in no order, some
// with none of a kind for several stretches, scanned one after another into one table, a long one
// before a short one.
TEST(ScanMeasures, TheIndexAnswersAsASearchOfTheText) {
  const char* const kTokens[] = {"4D", "8r", ")", "3", "(",  "\"", "]", "!", "@",
                                 "|",  "/",  "{", "}", "0R", " ",  "4", "#"};
  const auto made = [&](unsigned seed, int tokens, int kinds) {
    std::string text;
    for (int i = 0; i < tokens; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += kTokens[(seed >> 16) % static_cast<unsigned>(kinds)];
    }
    return text;
  };
  const auto is = [](const NoteFile& note, int pos, Ahead kind) {
    const char c = note.text[pos];
    switch (kind) {
      case Ahead::GroupEnd: return c == ')' || c == '3';
      case Ahead::NoteAhead:
        return SymbolIndex(c, kDurationSymbols) != 0 && SymbolIndex(note.text[pos + 1], kNoteLetters) != 0;
      case Ahead::FillerEnd: return c != '@' && SymbolIndex(c, kBarSymbols) == 0;
      case Ahead::Quote: return c == '"';
      case Ahead::Close: return c == ']';
      case Ahead::End: return c == '!';
    }
    return false;
  };
  // Only notes for 400 tokens: every kind but the notes' is far ahead or missing.
  const std::string texts[] = {made(1, 500, 17), made(7, 400, 2) + "]\"!)|", made(3, 90, 17)};
  Score score;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    score.note = ReadNote(NoteFileBytes({{0, 0}}, 4, 4, text));
    ScanMeasures(score.note, score.bars);
    const NoteFile& note = score.note;
    const BarTable& bars = score.bars;
    ASSERT_GT(note.length, 0);
    for (int k = 0; k < kAheadKinds; ++k) {
      const auto kind = static_cast<Ahead>(k);
      int expected = note.length;
      for (int pos = note.length; pos >= 0; --pos) {
        if (pos < note.length && is(note, pos, kind)) expected = pos;
        ASSERT_EQ(AheadFrom(bars, pos, kind), expected) << "kind " << k << " at " << pos;
      }
    }
    int entry = 0;
    for (int pos = 0; pos <= note.length; ++pos) {
      while (entry < bars.count && bars.pos[entry] < pos) ++entry;
      ASSERT_EQ(BarEntryAt(bars, pos), entry) << pos;
      ASSERT_EQ(BarAt(bars, pos), entry < bars.count && bars.pos[entry] == pos ? entry : -1) << pos;
    }
  }
}

// The table holds kMaxBars entries. Bar symbols past them still measure, so a third value there
// still stops the scan, but they get no entry.
TEST(ScanMeasures, BarSymbolsPastTheTableGetNoEntry) {
  std::string text;
  for (int i = 0; i < kMaxBars + 16; ++i) text += "4D|";
  Score score = ScoreOf(NoteFileBytes({{0, 0}}, 4, 4, text + "2D|"));
  EXPECT_EQ(score.bars.count, kMaxBars);
  EXPECT_EQ(score.bars.pos[0], 2);
  EXPECT_EQ(score.bars.pos[kMaxBars - 1], 3 * kMaxBars - 1);
  EXPECT_EQ(score.bars.usul[kMaxBars - 1], 1);
  EXPECT_EQ(score.bars.measure1, 32);  // the field after the table is untouched
  EXPECT_EQ(score.bars.measure2, 64);  // measured past the table

  score = ScoreOf(NoteFileBytes({{0, 0}}, 4, 4, text + "2D|8D|"));
  EXPECT_EQ(score.bars.measure1, -1);
  EXPECT_EQ(score.bars.measure2, 64);
  EXPECT_EQ(score.bars.count, kMaxBars);
}

struct LocationCase {
  const char* name;
  std::string text;
  int at0, at1, at2;  // ErrorLocation(0), (1), (2)
};

TEST(ErrorLocation, LastEntryPositionAndFirstEntryOfEachUsul) {
  const std::vector<LocationCase> cases = {
      {"ThirdValue", "2D|4D|8D|", 5, 0, 1},
      {"SecondValueLater", "2D|2D|4D|", 8, 0, 2},
      {"OneValue", "4D4R|4M4F|", 9, 0, 2},
      {"NoBarSymbol", "4D4R", 0, 0, 0},
  };
  for (const LocationCase& c : cases) {
    const Score score = ScoreOf(NoteFileBytes({{0, 0}}, 4, 4, c.text));
    EXPECT_EQ(ErrorLocation(score.bars, 0), c.at0) << c.name;
    EXPECT_EQ(ErrorLocation(score.bars, 1), c.at1) << c.name;
    EXPECT_EQ(ErrorLocation(score.bars, 2), c.at2) << c.name;
  }
}

TEST(SymbolIndex, PositionsFromOne) {
  struct Case {
    char c;
    const char* symbols;
    int index;
  };
  const char marks[] = {'a', static_cast<char>(kSegnoMark), static_cast<char>(kToCodaMark), '\0'};
  const std::vector<Case> cases = {
      {'/', kBarSymbols, 1},
      {'!', kBarSymbols, 5},
      {'x', kBarSymbols, 0},
      {'\0', kBarSymbols, 0},
      {'2', kDurationSymbols, 2},
      {'8', kDurationSymbols, 8},
      {'1', kDurationSymbols, 1},
      {'3', kDurationSymbols, 0},
      {'Q', kNoteLetters, 1},
      {'q', kNoteLetters, 22},
      {'x', kNoteLetters, 0},
      {static_cast<char>(0xAB), marks, 2},
      {static_cast<char>(0xBB), marks, 3},
      {static_cast<char>(0xFF), marks, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SymbolIndex(c.c, c.symbols), c.index) << c.c << " in " << c.symbols;
}

// The walks look characters up in tables made from the symbol strings: every byte gets the string's
// answer, the first "2" of the durations included.
TEST(SymbolIndex, TablesAnswerAsTheStrings) {
  const std::pair<const SymbolSet*, const char*> sets[] = {{&kDurationSet, kDurationSymbols},
                                                           {&kNoteLetterSet, kNoteLetters},
                                                           {&kBarSet, kBarSymbols},
                                                           {&kAccidentalSet, kAccidentals}};
  for (const auto& [set, symbols] : sets)
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      EXPECT_EQ(SymbolIndex(c, *set), SymbolIndex(c, symbols)) << "byte " << byte << " in " << symbols;
    }
}

}  // namespace
