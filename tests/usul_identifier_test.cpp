// Usul identification in the core: the measure values of a note file become time values, each one's
// family in the catalogue and its first index, stage by stage, and the faults with where they point.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "score/UsulIdentifier.h"
#include "support/NoteText.h"

namespace {

struct IdentifyCase {
  const char* name;
  int meterNum, meterDen;
  std::string text;
  int stage1, stage2;  // the stage values each usul reached
  UsulFamily family1, family2;
  UsulFault fault;
  int faultUsul, faultLocation, faultTimeValue;
};

constexpr UsulFamily kNone = {-1, 0};

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

const IdentifyCase kIdentifyCases[] = {
    {"FourFour", 4, 4, "4D4R4M4F|2D2R|", 2, -1, {2, 1}, kNone, UsulFault::None, 0, 0, 0},
    {"NineEight", 9, 8, "8D8R8M8F8S8L8T8d8r|8D8R8M8F8S8L8T8d8r|", 10, -1, {10, 5}, kNone, UsulFault::None, 0, 0, 0},
    {"TwoFour", 2, 4, "4D4R|", 0, -1, {0, 1}, kNone, UsulFault::None, 0, 0, 0},
    {"SixEightFamilyOfTwo", 6, 8, "8D8R8M8F8S8L|", 4, -1, {4, 2}, kNone, UsulFault::None, 0, 0, 0},
    {"DottedQuarterInEighths", 3, 8, "4D.|", 1, -1, {1, 1}, kNone, UsulFault::None, 0, 0, 0},
    {"EightyEightBeats", 88, 8, Repeat("1D", 11) + "|", 51, -1, {51, 1}, kNone, UsulFault::None, 0, 0, 0},
    {"TwoUsuls", 4, 4, "1D|4D4R4M|1D|", 2, 1, {2, 1}, {1, 1}, UsulFault::None, 0, 0, 0},
    {"TwoUsulsBothToChoose", 8, 8, "1D|1D8D|", 8, 10, {8, 2}, {10, 5}, UsulFault::None, 0, 0, 0},
    // A fault keeps the stage the usul got to: the product with the denominator, or the time value.
    {"DottedQuarterInQuartersIsNoWholeBeat", 3, 4, "4D.|", 192, -1, kNone, kNone, UsulFault::BrokenBeat, 1, 0, 0},
    {"OneBeatHasNoUsul", 1, 4, "4D|", 1, -1, kNone, kNone, UsulFault::UnknownUsul, 1, 0, 1},
    {"EightyNineBeats", 89, 8, Repeat("1D", 11) + "8D|", 89, -1, kNone, kNone, UsulFault::UnknownUsul, 1, 0, 89},
    // The second usul's fault points at its first bar entry; the first usul stays found.
    {"SecondUsulIsNoWholeBeat", 4, 4, "1D|1D|4D8R|", 2, 192, {2, 1}, kNone, UsulFault::BrokenBeat, 2, 2, 0},
    {"SecondUsulOfSeventeenBeats",
     4,
     4,
     "4D4R4M4F|1D1D1D1D4D|",
     2,
     17,
     {2, 1},
     kNone,
     UsulFault::UnknownUsul,
     2,
     1,
     17},
    // No measure value, or a third: the location is the last bar symbol's position, and the second
    // measure value is left as the scanner found it.
    {"ThirdMeasureValue", 4, 4, "2D|4D|8D|", -1, 32, kNone, kNone, UsulFault::NoMeasure, 0, 5, 0},
    {"NoBarSymbol", 4, 4, "4D4R", -1, -1, kNone, kNone, UsulFault::NoMeasure, 0, 0, 0},
    {"DenominatorZero", 4, 0, "1D|", 0, -1, kNone, kNone, UsulFault::UnknownUsul, 1, 0, 0},
    {"NegativeDenominator", 4, -4, "1D|", -4, -1, kNone, kNone, UsulFault::UnknownUsul, 1, 0, -4},
    {"NegativeRemainderIsNoWholeBeat", 4, -4, "4D.|", -192, -1, kNone, kNone, UsulFault::BrokenBeat, 1, 0, 0},
    // 128 × 2^24 is 2^31: the 32-bit product wraps to -2^31, a multiple of 128.
    {"ProductWrapsAt32Bits", 4, 16777216, "1D|", -16777216, -1, kNone, kNone, UsulFault::UnknownUsul, 1, 0, -16777216},
};

void PrintTo(const IdentifyCase& c, std::ostream* out) { *out << c.name; }

class IdentifyTest : public testing::TestWithParam<IdentifyCase> {};

TEST_P(IdentifyTest, FindsTheFamiliesStageByStage) {
  const IdentifyCase& c = GetParam();
  const Score score = ScoreOf(NoteFileBytes({{0, 0}}, c.meterNum, c.meterDen, c.text));
  const int measure1 = score.bars.measure1, measure2 = score.bars.measure2;
  const UsulIdentification found = IdentifyUsuls(score.bars, score.note.meterDen);
  EXPECT_EQ(found.usuls[0].stageValue, c.stage1);
  EXPECT_EQ(found.usuls[1].stageValue, c.stage2);
  EXPECT_EQ(found.usuls[0].family.first, c.family1.first);
  EXPECT_EQ(found.usuls[0].family.size, c.family1.size);
  EXPECT_EQ(found.usuls[1].family.first, c.family2.first);
  EXPECT_EQ(found.usuls[1].family.size, c.family2.size);
  EXPECT_EQ(found.fault, c.fault);
  EXPECT_EQ(found.faultUsul, c.faultUsul);
  EXPECT_EQ(found.faultLocation, c.faultLocation);
  EXPECT_EQ(found.faultTimeValue, c.faultTimeValue);
  EXPECT_EQ(found.HasSecondUsul(), c.stage2 >= 0);
  // The bar table keeps its measures: identifying again finds the same.
  EXPECT_EQ(score.bars.measure1, measure1);
  EXPECT_EQ(score.bars.measure2, measure2);
  EXPECT_EQ(IdentifyUsuls(score.bars, score.note.meterDen).usuls[0].stageValue, c.stage1);
}

INSTANTIATE_TEST_SUITE_P(Pieces, IdentifyTest, testing::ValuesIn(kIdentifyCases),
                         [](const testing::TestParamInfo<IdentifyCase>& info) { return info.param.name; });

// The second usul counted in beats of its own time signature, where the trailer gives one (meter2):
// ten eighths then four quarters (Curcuna, then Sofyan), six quarters then six eighths (Sengin Semâî
// in both).
struct SecondMeterCase {
  const char* name;
  int meterNum, meterDen;
  std::string text;
  const char* trailer;
  int den2;  // the denominator the second usul's bars count in
  int stage2;
  UsulFamily family2;
  UsulFault fault;
};

const std::string kTenThenFour = "4D4R4M4F8S8L|2D2R|";
const std::string kSixThenSix = "2D2R2M|4D4R4M|";

const SecondMeterCase kSecondMeterCases[] = {
    {"NoSecondMeter", 10, 8, kTenThenFour, "", 8, 8, {8, 2}, UsulFault::None},
    {"FourQuarters", 10, 8, kTenThenFour, "meter2=4/4\r\n", 4, 2, {2, 1}, UsulFault::None},
    {"SixQuartersWithoutSixEighths", 6, 4, kSixThenSix, "", 4, 1, {1, 1}, UsulFault::None},
    {"SixEighths", 6, 4, kSixThenSix, "meter2=6/8\r\n", 8, 4, {4, 2}, UsulFault::None},
    {"HalfBeats", 10, 8, kTenThenFour, "meter2=2/2\r\n", 2, 0, {0, 1}, UsulFault::None},
    {"SameAsTheFirst", 10, 8, kTenThenFour, "meter2=10/8\r\n", 8, 8, {8, 2}, UsulFault::None},
    {"SameDenominator", 10, 8, kTenThenFour, "meter2=8/8\r\n", 8, 8, {8, 2}, UsulFault::None},
    // A second meter that is none is passed over: the file's denominator counts.
    {"DenominatorZero", 10, 8, kTenThenFour, "meter2=4/0\r\n", 8, 8, {8, 2}, UsulFault::None},
    {"DenominatorNoPowerOfTwo", 10, 8, kTenThenFour, "meter2=4/3\r\n", 8, 8, {8, 2}, UsulFault::None},
    {"NumeratorZero", 10, 8, kTenThenFour, "meter2=0/4\r\n", 8, 8, {8, 2}, UsulFault::None},
    {"NoTimeSignature", 10, 8, kTenThenFour, "meter2=four\r\n", 8, 8, {8, 2}, UsulFault::None},
    // Six eighths in half notes are one and a half beats: no whole number of them.
    {"SecondUsulNoWholeBeat", 6, 4, kSixThenSix, "meter2=3/2\r\n", 2, 192, kNone, UsulFault::BrokenBeat},
};

void PrintTo(const SecondMeterCase& c, std::ostream* out) { *out << c.name; }

class SecondMeterTest : public testing::TestWithParam<SecondMeterCase> {};

TEST_P(SecondMeterTest, CountsTheSecondUsulInItsOwnDenominator) {
  const SecondMeterCase& c = GetParam();
  Score score;
  TrailerRead read;
  score.note = ReadNote(NoteFileBytes({{0, 0}}, c.meterNum, c.meterDen, c.text) + c.trailer, nullptr, &read);
  ScanMeasures(score.note, score.bars);
  EXPECT_EQ(UsulDenominator(score.note, 1), c.meterDen);
  EXPECT_EQ(UsulDenominator(score.note, 2), c.den2);
  const UsulIdentification found = IdentifyUsuls(score);
  // The first usul keeps the file's own time signature.
  const UsulIdentification firstOnly = IdentifyUsuls(score.bars, c.meterDen);
  EXPECT_EQ(found.usuls[0].stageValue, firstOnly.usuls[0].stageValue);
  EXPECT_EQ(found.usuls[0].family.first, firstOnly.usuls[0].family.first);
  EXPECT_EQ(found.usuls[1].stageValue, c.stage2);
  EXPECT_EQ(found.usuls[1].family.first, c.family2.first);
  EXPECT_EQ(found.usuls[1].family.size, c.family2.size);
  EXPECT_EQ(found.fault, c.fault);
  EXPECT_EQ(found.faultUsul, c.fault == UsulFault::None ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Pieces, SecondMeterTest, testing::ValuesIn(kSecondMeterCases),
                         [](const testing::TestParamInfo<SecondMeterCase>& info) { return info.param.name; });

TEST(IdentifyUsuls, FailedNoteLineHasNoMeasure) {
  const Score score = ScoreOf("0\r\n0\r\n0\r\n4\r\n4\r\n\n");
  const UsulIdentification found = IdentifyUsuls(score.bars, score.note.meterDen);
  EXPECT_EQ(found.fault, UsulFault::NoMeasure);
  EXPECT_EQ(found.faultLocation, 0);
  EXPECT_EQ(found.usuls[0].stageValue, -1);
  EXPECT_EQ(found.usuls[1].stageValue, -1);
  EXPECT_FALSE(found.HasSecondUsul());
}

}  // namespace
