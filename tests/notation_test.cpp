// What the notation says of a note text, as every reader of it asks: where a note starts, the bars
// as a musician counts them, and the pitch of a letter under an accidental.
#include <string>

#include <gtest/gtest.h>

#include "score/Notation.h"
#include "score/Pitch.h"
#include "support/NoteText.h"

namespace {

#define SEGNO "\xAB"

Score FourFour(const std::string& text) { return ScoreOf(NoteFileBytes({{0, 0}}, 4, 4, text)); }

TEST(Notation, NoteStartsAtADurationWithALetterOrARest) {
  const Score score = FourFour("4d4?0d4x8");
  for (const auto& [pos, starts] : {std::pair{0, true}, std::pair{1, false}, std::pair{2, true}, std::pair{4, false},
                                    std::pair{6, false}, std::pair{8, false}})
    EXPECT_EQ(NoteStartsAt(score.note, pos), starts) << pos;
}

// The number a message gives a bar: bar symbols after a note letter or a rest, however many stand
// together.
TEST(Notation, BarNumbersCountBarsThatHoldANote) {
  const struct {
    const char* text;
    int pos;
    int bar;
  } cases[] = {
      {"4d|4r|4m", 0, 1}, {"4d|4r|4m", 6, 3}, {"||4d|4r", 5, 2}, {"4d||4r", 4, 2},
      {"4?|4d", 3, 2},    {"4d{4r}4m", 7, 3}, {"4d|4r", 99, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(BarNumberAt(FourFour(c.text).note, c.pos), c.bar) << c.text << " " << c.pos;
}

// A bar entry closes a bar of the piece when notes stand since the entry before, at a bar line or
// at a mark a bar line follows.
TEST(Notation, EntriesCloseBarsThatHoldNotes) {
  const struct {
    const char* text;
    std::vector<bool> closes;  // per bar entry
  } cases[] = {
      {"4d|4r|", {true, true}},
      {"||4d|", {false, false, true}},
      {"4d" SEGNO "4r|", {false, true}},
      {"4d" SEGNO "|4r|", {true, false, true}},
  };
  for (const auto& c : cases) {
    const Score score = FourFour(c.text);
    ASSERT_EQ(score.bars.count, static_cast<int>(c.closes.size())) << c.text;
    for (int entry = 0; entry < score.bars.count; ++entry)
      EXPECT_EQ(ClosesNotedBar(score.note, score.bars, entry), c.closes[static_cast<size_t>(entry)])
          << c.text << " entry " << entry;
  }
  EXPECT_EQ(BarSymbolCount("4d|4r" SEGNO "4m{}!/"), 6);
}

// Each usul's bars as nuv-cli info tells them: bar lines before any note close no bar, though the
// scanner puts them in the table.
TEST(Notation, EachUsulsBarsAreCountedFromTheFirst) {
  const struct {
    const char* text;
    UsulBars first, second;
  } cases[] = {
      {"4d4d4d4d|4r4r4r|4m4m4m4m|", {2, 1, 8}, {1, 2, 15}},
      {"||4d4d4d4d|4r4r4r|", {1, 1, 10}, {1, 2, 17}},
      {"4r4r4r|4d4d4d4d|4d4d4d4d|", {1, 1, 6}, {2, 2, 15}},
      {"4d4d4d4d", {0, 0, -1}, {0, 0, -1}},
  };
  for (const auto& c : cases) {
    const Score score = FourFour(c.text);
    const std::array<UsulBars, 2> counted = CountUsulBars(score.note, score.bars);
    for (int usul = 0; usul < 2; ++usul) {
      const UsulBars& want = usul == 0 ? c.first : c.second;
      const UsulBars& got = counted[static_cast<size_t>(usul)];
      EXPECT_EQ(got.count, want.count) << c.text << " usul " << usul + 1;
      EXPECT_EQ(got.firstBar, want.firstBar) << c.text << " usul " << usul + 1;
      EXPECT_EQ(got.firstPos, want.firstPos) << c.text << " usul " << usul + 1;
    }
  }
}

// The keys and bend bytes the walk plays for written notes (before the aheng moves them).
TEST(Pitch, LetterUnderAnAccidental) {
  const struct {
    char letter, accidental;  // '\0': none
    int key, bendByte;
  } cases[] = {
      {'d', '\0', 60, 64}, {'d', '#', 61, 61}, {'Q', '$', 43, 57},
      {'t', '-', 71, 60},  {'m', 'b', 63, 68}, {'m', '\0', 64, 65},
  };
  for (const auto& c : cases) {
    const int letter = SymbolIndex(c.letter, kNoteLetters);
    const int accidental = c.accidental ? SymbolIndex(c.accidental, kAccidentals) : 0;
    const WrittenPitch pitch = PitchOfLetter(letter, accidental);
    EXPECT_EQ(pitch.key, c.key) << c.letter << c.accidental;
    EXPECT_EQ(kBendBytes[static_cast<size_t>(pitch.bend - kBendTableLow)], c.bendByte) << c.letter << c.accidental;
  }
}

}  // namespace
