// The kudüm renderer: the bytes of each stroke in both kudüm buffers, the choice of the bar's usul
// from the bar table and the usuls chosen, and bars that get nothing: no usul, no room, no denominator.
#include <climits>
#include <cstring>
#include <span>
#include <string>

#include <gtest/gtest.h>
#include "score/UsulCatalogue.h"
#include "support/Midi.h"

#include "render/Renderer.h"

namespace {

// A kudüm track read back as strokes: each a note-on and its note-off.
struct Strokes {
  bool ok = true;
  int count = 0;
  long long ticks = 0;
};

// Reads one delta; false when it is no MIDI quantity (more than 4 bytes, or past the end).
bool ReadDelta(const unsigned char* bytes, int end, int* pos, long long* value) {
  *value = 0;
  for (int length = 0; length < 4 && *pos < end; ++length) {
    const unsigned char b = bytes[(*pos)++];
    *value = (*value << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

Strokes ReadStrokes(const unsigned char* bytes, int end) {
  Strokes result;
  int pos = 0;
  while (pos < end) {
    long long gap = 0, sounding = 0;
    if (!ReadDelta(bytes, end, &pos, &gap) || pos + 3 > end || bytes[pos] != 0x99 || bytes[pos + 1] > 0x7F ||
        bytes[pos + 2] > 0x7F) {
      result.ok = false;
      return result;
    }
    const int key = bytes[pos + 1];
    pos += 3;
    if (!ReadDelta(bytes, end, &pos, &sounding) || pos + 3 > end || bytes[pos] != 0x89 || bytes[pos + 1] != key ||
        bytes[pos + 2] != 0x46) {
      result.ok = false;
      return result;
    }
    pos += 3;
    result.ticks += gap + sounding;
    ++result.count;
  }
  return result;
}

// One stroke rendered on its own, in both buffers.
struct StrokeCase {
  const char* strokes;
  int unitTicks;
  int meterDen;
  const char* buffer2;
  const char* buffer3;
};

const StrokeCase kStrokeCases[] = {
    {"a1", 15, 4, "06 99 2D 59 81 6A 89 2D 46", "06 99 2D 59 81 6A 89 2D 46"},
    {"k2", 15, 4, "10 99 2D 59 83 50 89 2D 46", "06 99 2F 59 83 5A 89 2F 46"},
    {"x!", 15, 8, "06 99 2F 2D 36 89 2F 46", "06 99 2F 2D 36 89 2F 46"},
    // 640 / 3 is 213 ticks, not 213.33: note length 207.
    {"a1", 10, 3, "06 99 2D 59 81 4F 89 2D 46", "06 99 2D 59 81 4F 89 2D 46"},
    {"g1", 15, 4, "10 99 2D 7F 81 60 89 2D 46", "06 99 2F 7F 81 6A 89 2F 46"},
    {"h1", 15, 4, "10 99 2D 3F 81 60 89 2D 46", "06 99 2F 3F 81 6A 89 2F 46"},
    {"b'", 15, 4, "06 99 2D 3F 36 89 2D 46", "06 99 2D 3F 36 89 2D 46"},
    {"c6", 15, 4, "06 99 2D 2D 8B 1A 89 2D 46", "06 99 2D 2D 8B 1A 89 2D 46"},
    {"z5", 15, 4, "06 99 2F 59 89 2A 89 2F 46", "06 99 2F 59 89 2A 89 2F 46"},
    {"y4", 15, 4, "06 99 2F 3F 87 3A 89 2F 46", "06 99 2F 3F 87 3A 89 2F 46"},
    {"a3", 15, 4, "06 99 2D 59 85 4A 89 2D 46", "06 99 2D 59 85 4A 89 2D 46"},
    // 136 ticks: note lengths 120 and 130 take one byte and two.
    {"k1", 17, 8, "10 99 2D 59 78 89 2D 46", "06 99 2F 59 81 02 89 2F 46"},
    // Strokes shorter than their gap sound at their end; a length below 0 counts as 0.
    {"a1", 1, 64, "01 99 2D 59 00 89 2D 46", "01 99 2D 59 00 89 2D 46"},
    {"k'", 1, 4, "04 99 2D 59 00 89 2D 46", "04 99 2F 59 00 89 2F 46"},
    {"g1", 15, 64, "0F 99 2D 7F 00 89 2D 46", "06 99 2F 7F 09 89 2F 46"},
    {"a1", -15, 4, "00 99 2D 59 00 89 2D 46", "00 99 2D 59 00 89 2D 46"},
    {"a1", 1 << 25, 1, "00 99 2D 59 00 89 2D 46", "00 99 2D 59 00 89 2D 46"},  // the product wraps below 0
    {"a6", 100000, 1, "06 99 2D 59 92 A7 DF 7A 89 2D 46", "06 99 2D 59 92 A7 DF 7A 89 2D 46"},
    // No beat length without a denominator: nothing.
    {"a1", 15, 0, "", ""},
    {"a1", 15, -4, "", ""},
    // A stroke the tables do not know is passed over.
    {"q1a1", 15, 4, "06 99 2D 59 81 6A 89 2D 46", "06 99 2D 59 81 6A 89 2D 46"},
    {"a7", 15, 4, "", ""},
};

TEST(KudumStrokes, EachStrokeInBothBuffers) {
  Score score;
  Renderer renderer;
  for (const StrokeCase& c : kStrokeCases) {
    SCOPED_TRACE(std::string(c.strokes) + " at " + std::to_string(c.unitTicks) + "/" + std::to_string(c.meterDen));
    renderer.articulation.unitTicks = c.unitTicks;
    score.note.meterDen = c.meterDen;
    const int length = static_cast<int>(std::strlen(c.strokes));
    for (int buffer = 2; buffer <= 3; ++buffer) {
      std::memset(renderer.tracks.bytes[buffer], 0xAA, kTrackBufSize);
      const std::string expected = buffer == 2 ? c.buffer2 : c.buffer3;
      const int size = static_cast<int>((expected.size() + 1) / 3);
      EXPECT_EQ(renderer.RenderStrokes(40, c.strokes, length, buffer, score.note.meterDen), 40 + size);
      EXPECT_EQ(Hex(renderer.tracks.bytes[buffer] + 40, size), expected);
      EXPECT_EQ(renderer.tracks.bytes[buffer][39], 0xAA);
      EXPECT_EQ(renderer.tracks.bytes[buffer][40 + size], 0xAA);
    }
  }
}

TEST(KudumStrokes, NothingBeyondTheBufferOrOutsideTheKudumBuffers) {
  Score score;
  Renderer renderer;
  renderer.articulation.unitTicks = 15;
  score.note.meterDen = 4;
  std::memset(renderer.tracks.bytes, 0xAA, sizeof renderer.tracks.bytes);
  EXPECT_EQ(renderer.RenderStrokes(kTrackBufSize - 17, "a1x1", 4, 3, score.note.meterDen), -1);  // 18 bytes, 17 places
  EXPECT_EQ(renderer.RenderStrokes(-1, "a1", 2, 3, score.note.meterDen), -1);
  EXPECT_EQ(renderer.RenderStrokes(0, "a1", 2, 1, score.note.meterDen), -1);
  EXPECT_EQ(renderer.RenderStrokes(0, "a1", 2, 4, score.note.meterDen), -1);
  for (int buffer = 0; buffer < 4; ++buffer)
    for (int i = 0; i < kTrackBufSize; ++i) ASSERT_EQ(renderer.tracks.bytes[buffer][i], 0xAA) << buffer << " at " << i;
  EXPECT_EQ(renderer.RenderStrokes(kTrackBufSize - 18, "a1x1", 4, 3, score.note.meterDen), kTrackBufSize);
  EXPECT_EQ(renderer.RenderStrokes(kTrackBufSize - 17, "a1x", 3, 2, score.note.meterDen),
            kTrackBufSize - 8);  // a last odd character: no stroke
}

// A bar table as the read command would leave it, and the usuls the kudüm plays.
class KudumBarTest : public testing::Test {
 protected:
  Score score;
  Renderer renderer;
  KudumUsuls usuls = {kNoUsul, kNoUsul};  // the catalogue indices chosen for the bars of each usul

  void SetUp() override {
    std::memset(renderer.tracks.bytes, 0xAA, sizeof renderer.tracks.bytes);
    renderer.articulation.unitTicks = 15;
    score.note.meterDen = 4;
    renderer.tracks.kudumPos2 = 0;
    SetBars({{3, 1}, {9, 2}});
  }

  void SetBars(std::initializer_list<std::pair<int, int>> bars) {
    score.bars.count = 0;
    for (const auto& [pos, usul] : bars) {
      score.bars.pos[score.bars.count] = pos;
      score.bars.usul[score.bars.count++] = usul;
    }
    IndexBars(score.bars);
  }

  std::string Bytes(int buffer, int from, int to) const { return Hex(renderer.tracks.bytes[buffer] + from, to - from); }
  bool Untouched(int buffer) const {
    for (unsigned char b : renderer.tracks.bytes[buffer])
      if (b != 0xAA) return false;
    return true;
  }
};

TEST_F(KudumBarTest, EntryZeroAtPositionZero) {
  usuls[0] = 0;
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, 0), 18);
  EXPECT_EQ(renderer.tracks.kudumPos2, 18);
  const char* bar = "06 99 2D 59 81 6A 89 2D 46 06 99 2F 2D 81 6A 89 2F 46";
  EXPECT_EQ(Bytes(2, 0, 18), bar);
  EXPECT_EQ(Bytes(3, 0, 18), bar);
  EXPECT_EQ(renderer.tracks.bytes[2][18], 0xAA);
  EXPECT_EQ(renderer.tracks.bytes[3][18], 0xAA);
}

TEST_F(KudumBarTest, TheThirdEntryOfTheNineFamilyIsRaksAksagi) {
  usuls[0] = 12;
  score.note.meterDen = 8;
  renderer.tracks.kudumPos2 = 100;
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, 100), 136);
  EXPECT_EQ(renderer.tracks.kudumPos2, 136);
  const char* bar =  // a2 y3 a2 x2, 120 ticks a beat
      "06 99 2D 59 81 6A 89 2D 46 06 99 2F 3F 82 62 89 2F 46 "
      "06 99 2D 59 81 6A 89 2D 46 06 99 2F 2D 81 6A 89 2F 46";
  EXPECT_EQ(Bytes(2, 100, 136), bar);
  EXPECT_EQ(Bytes(3, 100, 136), bar);
}

TEST_F(KudumBarTest, BarsOfTheSecondUsulUseTheSecondSelector) {
  usuls[0] = 0;  // "a1x1"
  usuls[1] = 7;  // entry 7, "Devr-i Tûrân": "a2x2y3"
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, 0), 18);
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 9, 18), 45);
  EXPECT_EQ(renderer.tracks.kudumPos2, 45);
  const char* bar = "06 99 2D 59 83 5A 89 2D 46 06 99 2F 2D 83 5A 89 2F 46 06 99 2F 3F 85 4A 89 2F 46";
  EXPECT_EQ(Bytes(2, 18, 45), bar);
  EXPECT_EQ(Bytes(3, 18, 45), bar);
}

// Bars of one usul at one unit length repeat the same bytes and timeline strokes; a bar at another
// unit length, or of another usul, has its own, and the bar after it is right again.
TEST_F(KudumBarTest, EveryBarHasTheStrokesOfItsUsulAtItsUnit) {
  usuls[0] = 0;  // "a1x1"
  usuls[1] = 7;  // "a2x2y3"
  struct Bar {
    int textPos, unitTicks;
    const char* pattern;
  };
  int pos = 0;
  for (const Bar& bar : {Bar{3, 15, "a1x1"}, Bar{3, 15, "a1x1"}, Bar{3, 22, "a1x1"}, Bar{3, 15, "a1x1"},
                         Bar{9, 15, "a2x2y3"}, Bar{3, 15, "a1x1"}, Bar{3, 1, "a1x1"}}) {
    SCOPED_TRACE(std::string(bar.pattern) + " at " + std::to_string(bar.unitTicks));
    renderer.articulation.unitTicks = bar.unitTicks;
    renderer.tracks.kudumPos2 = pos;
    renderer.timeline.OpenBar(pos);
    const int end = renderer.RenderKudumBar(score, usuls, bar.textPos, pos);
    ASSERT_GT(end, pos);
    const std::string rendered2 = Bytes(2, pos, renderer.tracks.kudumPos2), rendered3 = Bytes(3, pos, end);
    // The same strokes on their own, in the bytes behind.
    const int length = static_cast<int>(std::strlen(bar.pattern));
    const int alone2 = renderer.RenderStrokes(5000, bar.pattern, length, 2, score.note.meterDen);
    const int alone3 = renderer.RenderStrokes(5000, bar.pattern, length, 3, score.note.meterDen);
    EXPECT_EQ(rendered2, Bytes(2, 5000, alone2));
    EXPECT_EQ(rendered3, Bytes(3, 5000, alone3));
    // The timeline's strokes of the bar, as a renderer that has kept no cycle records them.
    Renderer fresh;
    fresh.articulation.unitTicks = bar.unitTicks;
    fresh.timeline.OpenBar(0);
    ASSERT_GT(fresh.RenderKudumBar(score, usuls, bar.textPos, 0), 0);
    const TimelineBar& kept = renderer.timeline.Bars().back();
    const TimelineBar& alone = fresh.timeline.Bars().back();
    EXPECT_EQ(kept.usul, alone.usul);
    ASSERT_EQ(kept.strokeCount, alone.strokeCount);
    const TimelineStroke* strokes = renderer.timeline.Strokes().data() + kept.firstStroke;
    for (int i = 0; i < kept.strokeCount; ++i) {
      const TimelineStroke& expected = fresh.timeline.Strokes()[static_cast<size_t>(alone.firstStroke + i)];
      EXPECT_EQ(strokes[i].tick - strokes[0].tick, expected.tick) << i;
      EXPECT_EQ(strokes[i].ticks, expected.ticks) << i;
      EXPECT_EQ(strokes[i].kind, expected.kind) << i;
      EXPECT_EQ(strokes[i].velocity, expected.velocity) << i;
    }
    pos = end > renderer.tracks.kudumPos2 ? end : renderer.tracks.kudumPos2;
  }
}

// A bar after the first of its usul copies the cycle kept, in moves chosen by the cycle's size: for
// every usul of the catalogue, at two denominators (cycles of 8 to some hundreds of bytes), the copied
// bar has the bytes of the bar rendered before it in both buffers, and nothing after them is touched.
TEST_F(KudumBarTest, ACopiedCycleHasTheBytesOfTheRenderedOneForEveryUsul) {
  usuls[1] = kNoUsul;
  for (int usul = 0; usul < kUsulCount; ++usul)
    for (int den : {4, 8}) {
      SCOPED_TRACE(std::string(UsulCatalogue[usul].name) + " over " + std::to_string(den));
      std::memset(renderer.tracks.bytes[2], 0xAA, sizeof renderer.tracks.bytes[2]);
      std::memset(renderer.tracks.bytes[3], 0xAA, sizeof renderer.tracks.bytes[3]);
      usuls[0] = usul;
      score.note.meterDen = den;
      renderer.tracks.kudumPos2 = 0;
      const int end3 = renderer.RenderKudumBar(score, usuls, 3, 0);
      const int end2 = renderer.tracks.kudumPos2;
      ASSERT_GT(end3, 0);
      ASSERT_EQ(renderer.RenderKudumBar(score, usuls, 3, end3), 2 * end3);
      ASSERT_EQ(renderer.tracks.kudumPos2, 2 * end2);
      EXPECT_EQ(Bytes(3, end3, 2 * end3), Bytes(3, 0, end3));
      EXPECT_EQ(Bytes(2, end2, 2 * end2), Bytes(2, 0, end2));
      EXPECT_EQ(renderer.tracks.bytes[3][2 * end3], 0xAA);
      EXPECT_EQ(renderer.tracks.bytes[2][2 * end2], 0xAA);
    }
}

// The timeline holds a kept cycle's strokes once for the bars that copy it, for one rendering: after
// it is cleared for the next, a copied bar has its own usul's strokes, not what the timeline holds
// there now.
TEST_F(KudumBarTest, ACopiedBarAfterTheTimelineIsClearedHasItsOwnStrokes) {
  usuls[0] = 0;  // "a1x1"
  usuls[1] = 7;  // "a2x2y3"
  renderer.timeline.OpenBar(0);
  int pos = renderer.RenderKudumBar(score, usuls, 3, 0);
  renderer.timeline.Clear();
  renderer.timeline.OpenBar(0);
  pos = renderer.RenderKudumBar(score, usuls, 9, pos);  // held first now
  renderer.timeline.OpenBar(100);
  ASSERT_GT(renderer.RenderKudumBar(score, usuls, 3, pos), pos);  // copied from the first rendering

  const std::span<const TimelineBar> bars = renderer.timeline.Bars();
  const std::vector<TimelineStroke>& strokes = renderer.timeline.Strokes();
  ASSERT_EQ(bars.size(), 2u);
  ASSERT_EQ(bars[0].strokeCount, 3);
  ASSERT_EQ(bars[1].strokeCount, 2);
  ASSERT_EQ(strokes.size(), 5u);
  // The second bar as a renderer that has kept nothing renders it, from where the first bar ends.
  Renderer fresh;
  fresh.articulation.unitTicks = renderer.articulation.unitTicks;
  fresh.timeline.OpenBar(0);
  ASSERT_GT(fresh.RenderKudumBar(score, usuls, 3, 0), 0);
  const std::vector<TimelineStroke>& alone = fresh.timeline.Strokes();
  ASSERT_EQ(alone.size(), 2u);
  const int end = strokes[2].tick + strokes[2].ticks;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(strokes[3 + i].tick, end + alone[i].tick) << i;
    EXPECT_EQ(strokes[3 + i].ticks, alone[i].ticks) << i;
    EXPECT_EQ(strokes[3 + i].kind, alone[i].kind) << i;
    EXPECT_EQ(strokes[3 + i].velocity, alone[i].velocity) << i;
  }
}

TEST_F(KudumBarTest, ATextPositionOutsideTheBarTableRendersNothing) {
  usuls = {0, 0};
  renderer.tracks.kudumPos2 = 50;
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 5, 50), 50);  // between the bar symbols at 3 and 9
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, -1, 50), 50);
  SetBars({});
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, 50), 50);
  EXPECT_EQ(renderer.tracks.kudumPos2, 50);
  EXPECT_TRUE(Untouched(2));
  EXPECT_TRUE(Untouched(3));
}

// Usuls that are none of the catalogue's, and two that are. (How a selector's entry becomes one is
// the dialog's: tests/usul_identifier_test.cpp.)
struct ChoiceCase {
  const char* name;
  int usul;     // 1 or 2: which usul's bars the bar is of
  int index;    // the catalogue index chosen for them
  int renders;  // bytes the bar adds, 0 for none
};

const ChoiceCase kChoiceCases[] = {
    {"NoUsulInTheFirst", 1, kNoUsul, 0},    {"NoUsulInTheSecond", 2, kNoUsul, 0},
    {"PastTheCatalogue", 1, kUsulCount, 0}, {"BelowZero", 2, -7, 0},
    {"LargestInt", 1, INT_MAX, 0},          {"Semai", 1, 1, 27},  // a1y1x1
    {"LastOfTheCatalogue", 2, 51, 567},
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class KudumChoiceTest : public KudumBarTest, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(KudumChoiceTest, RendersTheChosenUsulOrNothing) {
  const ChoiceCase& c = GetParam();
  // The other usul's bars have a real usul, so that reading the wrong one would show.
  usuls[c.usul == 1 ? 0 : 1] = c.index;
  usuls[c.usul == 1 ? 1 : 0] = 0;

  renderer.tracks.kudumPos2 = 20;
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, c.usul == 1 ? 3 : 9, 20), 20 + c.renders);
  EXPECT_EQ(renderer.tracks.kudumPos2, 20 + c.renders);
  if (c.renders == 0) {
    EXPECT_TRUE(Untouched(2));
    EXPECT_TRUE(Untouched(3));
  }
}

INSTANTIATE_TEST_SUITE_P(Usuls, KudumChoiceTest, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST_F(KudumBarTest, ADenominatorOfZeroOrBelowRendersNothing) {
  usuls[0] = 0;
  for (int den : {0, -4, INT_MIN}) {
    score.note.meterDen = den;
    EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, 0), 0) << den;
    EXPECT_EQ(renderer.tracks.kudumPos2, 0) << den;
  }
  EXPECT_TRUE(Untouched(2));
  EXPECT_TRUE(Untouched(3));
}

TEST_F(KudumBarTest, DarbiFetihAddsSixtyThreeStrokes) {
  usuls[0] = 51;
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, 0), 567);
  EXPECT_EQ(renderer.tracks.kudumPos2, 567);
  for (int buffer = 2; buffer <= 3; ++buffer) {
    const Strokes strokes = ReadStrokes(renderer.tracks.bytes[buffer], 567);
    ASSERT_TRUE(strokes.ok) << buffer;
    EXPECT_EQ(strokes.count, 63);
    EXPECT_EQ(strokes.ticks, 86 * 240);  // its strokes last 86 beats, not its time value 88
  }
}

// Remel (entry 44) at 17 ticks a unit in eighths: its "k1" takes a byte less in buffer 2, so buffer 2
// ends a byte earlier per bar; both tracks stay whole strokes of the same duration.
TEST_F(KudumBarTest, BufferTwoKeepsItsOwnEndWhenAStrokeTakesLessRoomThere) {
  usuls[0] = 44;
  renderer.articulation.unitTicks = 17;
  score.note.meterDen = 8;
  const int end3 = renderer.RenderKudumBar(score, usuls, 3, 0);
  ASSERT_GT(end3, 0);
  EXPECT_EQ(renderer.tracks.kudumPos2, end3 - 1);
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, end3), 2 * end3);
  EXPECT_EQ(renderer.tracks.kudumPos2, 2 * end3 - 2);

  const Strokes strokes2 = ReadStrokes(renderer.tracks.bytes[2], renderer.tracks.kudumPos2);
  const Strokes strokes3 = ReadStrokes(renderer.tracks.bytes[3], 2 * end3);
  ASSERT_TRUE(strokes2.ok);
  ASSERT_TRUE(strokes3.ok);
  EXPECT_EQ(strokes2.count, 2 * 28);
  EXPECT_EQ(strokes3.count, 2 * 28);
  EXPECT_EQ(strokes2.ticks, 2 * 28 * 136);  // 28 beats of 136 ticks a bar
  EXPECT_EQ(strokes3.ticks, 2 * 28 * 136);
}

TEST_F(KudumBarTest, ABarIsWrittenWholeOrNotAtAll) {
  usuls[0] = 0;  // 18 bytes in each buffer
  struct Edge {
    int pos2, pos3, result;
  };
  constexpr int kLast = kTrackBufSize - 18;  // where the bar's 18 bytes just fit
  for (const Edge& e :
       {Edge{kLast + 1, kLast, -1}, Edge{kLast, kLast + 1, -1}, Edge{kLast, kTrackBufSize, -1}, Edge{0, -1, -1}}) {
    renderer.tracks.kudumPos2 = e.pos2;
    EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, e.pos3), e.result) << e.pos2 << " " << e.pos3;
    EXPECT_EQ(renderer.tracks.kudumPos2, e.pos2);
  }
  EXPECT_TRUE(Untouched(2));
  EXPECT_TRUE(Untouched(3));
  renderer.tracks.kudumPos2 = kLast;
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, kLast), kTrackBufSize);
  EXPECT_EQ(renderer.tracks.kudumPos2, kTrackBufSize);
  EXPECT_EQ(Bytes(3, kLast, kTrackBufSize), "06 99 2D 59 81 6A 89 2D 46 06 99 2F 2D 81 6A 89 2F 46");
}

TEST_F(KudumBarTest, EachBufferMayEndAtTheLastByte) {
  usuls[0] = 44;  // Remel: one byte more in buffer 3 at 17/8
  renderer.articulation.unitTicks = 17;
  score.note.meterDen = 8;
  const int size3 = renderer.RenderKudumBar(score, usuls, 3, 0);
  const int size2 = renderer.tracks.kudumPos2;
  ASSERT_EQ(size2, size3 - 1);

  renderer.tracks.kudumPos2 = kTrackBufSize - size2;
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, kTrackBufSize - size3 + 1), -1);
  EXPECT_EQ(renderer.tracks.kudumPos2, kTrackBufSize - size2);
  renderer.tracks.kudumPos2 = kTrackBufSize - size2 + 1;
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, kTrackBufSize - size3), -1);
  renderer.tracks.kudumPos2 = kTrackBufSize - size2;
  EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, kTrackBufSize - size3), kTrackBufSize);
  EXPECT_EQ(renderer.tracks.kudumPos2, kTrackBufSize);
  EXPECT_EQ(std::memcmp(renderer.tracks.bytes[3], renderer.tracks.bytes[3] + kTrackBufSize - size3, size3), 0);
  EXPECT_EQ(std::memcmp(renderer.tracks.bytes[2], renderer.tracks.bytes[2] + kTrackBufSize - size2, size2), 0);
}

// Extreme units and denominators: every buffer a run of whole strokes whose deltas are MIDI quantities
// (a negative one would take five bytes), lasting what the strokes' lengths add up to.
struct ExtremeCase {
  int entry;
  int unitTicks;
  int meterDen;
};

const ExtremeCase kExtremeCases[] = {
    {44, 1, 4}, {49, 1, 4}, {31, 1, 4}, {51, 1, 64}, {31, 15, 64}, {44, 15, 1000}, {46, 2, 3}, {51, 1000, 1},
};

int PatternTicks(std::string_view pattern, int unitTicks, int meterDen) {
  int sum = 0;
  for (size_t i = 1; i < pattern.size(); i += 2) {
    const int v = static_cast<int>(std::string_view("'!123456").find(pattern[i]));
    const int values[] = {4, 8, 16, 32, 48, 64, 80, 96};
    const int ticks = unitTicks * values[v] * 4 / meterDen;
    sum += ticks > 0 ? ticks : 0;
  }
  return sum;
}

TEST_F(KudumBarTest, TinyUnitsAndLargeDenominatorsGiveNoNegativeDelta) {
  for (const ExtremeCase& c : kExtremeCases) {
    SCOPED_TRACE(std::to_string(c.entry) + " at " + std::to_string(c.unitTicks) + "/" + std::to_string(c.meterDen));
    usuls[0] = c.entry;
    renderer.articulation.unitTicks = c.unitTicks;
    score.note.meterDen = c.meterDen;
    renderer.tracks.kudumPos2 = 0;
    const int end3 = renderer.RenderKudumBar(score, usuls, 3, 0);
    ASSERT_GT(end3, 0);
    const std::string_view pattern = UsulCatalogue[c.entry].pattern;
    const int expected = PatternTicks(pattern, c.unitTicks, c.meterDen);
    for (int buffer = 2; buffer <= 3; ++buffer) {
      const Strokes strokes =
          ReadStrokes(renderer.tracks.bytes[buffer], buffer == 2 ? renderer.tracks.kudumPos2 : end3);
      ASSERT_TRUE(strokes.ok);
      EXPECT_EQ(strokes.count, static_cast<int>(pattern.size() / 2));
      EXPECT_EQ(strokes.ticks, expected);
    }
    // The same bar just fits at the end of both buffers, and one byte later does not.
    const int end2 = renderer.tracks.kudumPos2;
    renderer.tracks.kudumPos2 = kTrackBufSize - end2;
    EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, kTrackBufSize - end3), kTrackBufSize);
    EXPECT_EQ(renderer.tracks.kudumPos2, kTrackBufSize);
    renderer.tracks.kudumPos2 = kTrackBufSize - end2 + 1;
    EXPECT_EQ(renderer.RenderKudumBar(score, usuls, 3, kTrackBufSize - end3 + 1), -1);
  }
}

}  // namespace
