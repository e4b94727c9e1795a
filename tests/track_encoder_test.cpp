// The track event encoder: delta quantities, notes and rests on the two melody tracks, the bend byte,
// grace notes and legato groups, and the room of a track buffer.
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "support/Midi.h"
#include "support/NuvTest.h"

namespace {

// A melody track's events read back: every delta, and the events after them.
struct Decoded {
  bool ok = true;
  std::vector<long long> deltas;
  std::vector<std::array<int, 3>> events;
  long long Ticks() const {
    long long sum = 0;
    for (long long d : deltas) sum += d;
    return sum;
  }
};

Decoded Decode(const unsigned char* bytes, int count) {
  Decoded result;
  int pos = 0;
  while (pos < count && result.ok) {
    long long delta = 0;
    int length = 0;
    do {
      delta = (delta << 7) | (bytes[pos] & 0x7F);
      ++length;
    } while (bytes[pos++] & 0x80 && pos < count && length < 4);
    const bool statusFollows = pos + 3 <= count && bytes[pos] >= 0x80 && bytes[pos] < 0xF0;
    if ((bytes[pos - 1] & 0x80) || !statusFollows || bytes[pos + 1] > 0x7F || bytes[pos + 2] > 0x7F) {
      result.ok = false;
      break;
    }
    result.deltas.push_back(delta);
    result.events.push_back({bytes[pos], bytes[pos + 1], bytes[pos + 2]});
    pos += 3;
  }
  return result;
}

class EncoderTest : public testing::Test {
 protected:
  void SetUp() override {
    s_gapTicks = 0;  // process-wide: each test starts as the program does
    for (auto& buf : dlg.m_trackBuf) std::memset(buf, 0xAA, sizeof buf);
  }
  std::string Bytes(int track, int from, int to) const { return Hex(dlg.m_trackBuf[track] + from, to - from); }
  bool Untouched(int track) const {
    for (unsigned char b : dlg.m_trackBuf[track])
      if (b != 0xAA) return false;
    return true;
  }

  HeadlessWindowSystem user;
  CNuvDlg dlg;
};

struct DeltaCase {
  int value;
  const char* bytes;
};

const DeltaCase kDeltaCases[] = {
    {0, "00"},
    {6, "06"},
    {127, "7F"},
    {128, "81 00"},
    {234, "81 6A"},
    {960, "87 40"},
    {16383, "FF 7F"},
    {16384, "81 80 00"},
    {2097151, "FF FF 7F"},
    {2097152, "81 80 80 00"},
    {INT_MAX, "87 FF FF FF 7F"},
    // A negative delta has no MIDI form; it is written as 0.
    {-1, "00"},
    {INT_MIN, "00"},
};

TEST_F(EncoderTest, WriteDeltaWritesTheVariableLengthQuantity) {
  for (const DeltaCase& c : kDeltaCases) {
    for (int track = 0; track < 4; ++track) {
      const int size = static_cast<int>((std::strlen(c.bytes) + 1) / 3);
      SCOPED_TRACE(std::to_string(c.value) + " on track " + std::to_string(track));
      std::memset(dlg.m_trackBuf[track], 0xAA, kTrackBufSize);
      EXPECT_EQ(dlg.WriteDelta(c.value, 100, track), 100 + size);
      EXPECT_EQ(Bytes(track, 100, 100 + size), c.bytes);
      EXPECT_EQ(dlg.m_trackBuf[track][99], 0xAA);
      EXPECT_EQ(dlg.m_trackBuf[track][100 + size], 0xAA);
    }
  }
}

TEST_F(EncoderTest, WriteDeltaNeverWritesOutsideTheBuffer) {
  EXPECT_EQ(dlg.WriteDelta(127, kTrackBufSize - 1, 2), kTrackBufSize);
  EXPECT_EQ(dlg.m_trackBuf[2][kTrackBufSize - 1], 0x7F);
  EXPECT_EQ(dlg.WriteDelta(128, kTrackBufSize - 1, 3), -1);  // two bytes, one place left
  EXPECT_EQ(dlg.WriteDelta(0, kTrackBufSize, 3), -1);
  EXPECT_EQ(dlg.WriteDelta(0, -1, 3), -1);
  EXPECT_EQ(dlg.WriteDelta(0, 0, 4), -1);
  EXPECT_TRUE(Untouched(3));
}

TEST_F(EncoderTest, NoteAndRestOfAQuarter) {
  s_gapTicks = 6;
  EXPECT_EQ(dlg.WriteNote(240, 72, -2, 0, 0), 13);
  EXPECT_EQ(Bytes(0, 0, 14), "00 E0 00 40 06 90 48 40 81 6A 80 48 40 AA");
  EXPECT_EQ(dlg.WriteNote(240, 0, -2, 0, 1), 13);
  EXPECT_EQ(Bytes(1, 0, 14), "00 E1 00 40 06 81 00 40 81 6A 81 00 40 AA");
  EXPECT_EQ(s_gapTicks, 6);  // WriteNote changes no state

  // The pair writes both at once from one position.
  for (auto& buf : dlg.m_trackBuf) std::memset(buf, 0xAA, sizeof buf);
  s_gapTicks = 0;
  dlg.m_kudumDone = 1;
  EXPECT_EQ(dlg.WriteNotePair(240, 72, 0, -2, 0), 13);
  EXPECT_EQ(Bytes(0, 0, 13), "00 E0 00 40 06 90 48 40 81 6A 80 48 40");
  EXPECT_EQ(Bytes(1, 0, 13), "00 E1 00 40 06 81 00 40 81 6A 81 00 40");
  EXPECT_EQ(dlg.m_kudumDone, 0);
}

TEST_F(EncoderTest, TheRestMovesTheBendBackToTheCentre) {
  s_gapTicks = 6;
  EXPECT_EQ(dlg.WriteNotePair(120, 43, 55, -12, 0), 12);
  EXPECT_EQ(Bytes(0, 0, 12), "00 E0 00 39 06 90 2B 40 72 80 2B 40");
  EXPECT_EQ(dlg.WriteNotePair(120, 0, 0, 0, 12), 24);
  EXPECT_EQ(Bytes(0, 12, 24), "00 E0 00 40 06 80 00 40 72 80 00 40");
  EXPECT_EQ(Bytes(1, 12, 24), "00 E1 00 40 06 81 00 40 72 81 00 40");
}

struct BendCase {
  int bend;
  int byte;
};

// 0.7 × 5 and 0.7 × 15 are exactly 3.5 and 10.5 in double: 5, -5 and -15 tell a fused or wider sum.
const BendCase kBendCases[] = {
    {-16, 54}, {-15, 54}, {-5, 61}, {-2, 64}, {0, 64}, {2, 65}, {5, 68}, {13, 73},
    {-12, 57}, {-1, 64}, {1, 65}, {3, 66},
    // Beyond the melody's bends the byte stays a data byte.
    {89, 126}, {90, 127}, {91, 127}, {200, 127}, {-91, 1}, {-93, 0}, {-200, 0}, {INT_MAX, 127}, {INT_MIN, 0},
};

TEST_F(EncoderTest, BendByteIsRoundedInDoublePrecision) {
  for (const BendCase& c : kBendCases) {
    EXPECT_EQ(dlg.WriteNote(240, 60, c.bend, 0, 0), 13);
    EXPECT_EQ(dlg.m_trackBuf[0][3], c.byte) << "bend " << c.bend;
    EXPECT_EQ(dlg.m_trackBuf[0][2], 0) << "bend " << c.bend;
  }
}

// The size of a note from its length, and deltas that add up to that length and are never negative.
struct LengthCase {
  int ticks;
  int gap;  // s_gapTicks for the note: 6, or 0 inside a legato group
  int size;
  long long d1, d2;
};

const LengthCase kLengthCases[] = {
    {133, 6, 12, 6, 127},
    {134, 6, 13, 6, 128},
    {16389, 6, 13, 6, 16383},
    {16390, 6, 14, 6, 16384},
    {127, 0, 12, 0, 127},
    {128, 0, 13, 0, 128},
    {6, 6, 12, 6, 0},
    // A note shorter than its gap sounds from its end; a length below 0 counts as 0.
    {3, 6, 12, 3, 0},
    {0, 6, 12, 0, 0},
    {-5, 6, 12, 0, 0},
    {INT_MIN, 6, 12, 0, 0},
};

TEST_F(EncoderTest, NoteSizeFollowsItsLengthAndNoDeltaIsNegative) {
  for (const LengthCase& c : kLengthCases) {
    SCOPED_TRACE(c.ticks);
    dlg.m_legato = c.gap == 0 ? 1 : 0;
    s_gapTicks = c.gap;
    EXPECT_EQ(dlg.WriteNotePair(c.ticks, 60, 72, 0, 0), c.size);
    for (int track = 0; track < 2; ++track) {
      const Decoded d = Decode(dlg.m_trackBuf[track], c.size);
      ASSERT_TRUE(d.ok);
      EXPECT_EQ(d.deltas, (std::vector<long long>{0, c.d1, c.d2}));
    }
  }
}

TEST_F(EncoderTest, GraceNoteAndItsMainNoteOnBothTracks) {
  s_gapTicks = 6;
  dlg.m_graceUnits = 2;  // 2 units of 15 ticks
  EXPECT_EQ(dlg.WriteNotePair(30, 60, 72, -2, 0), 12);
  EXPECT_EQ(Bytes(0, 0, 12), "00 E0 00 40 00 90 3C 20 1E 80 3C 20");
  EXPECT_EQ(Bytes(1, 0, 12), "00 E1 00 40 00 91 48 20 1E 81 48 20");
  EXPECT_EQ(dlg.m_graceUnits, 2);  // the melody renderer turns it round for the main note

  dlg.m_graceUnits = -2;
  EXPECT_EQ(dlg.WriteNotePair(210, 60, 72, -2, 12), 25);
  EXPECT_EQ(Bytes(0, 12, 25), "00 E0 00 40 00 90 3C 40 81 52 80 3C 40");
  EXPECT_EQ(Bytes(1, 12, 25), "00 E1 00 40 00 91 48 40 81 52 81 48 40");
  EXPECT_EQ(dlg.m_graceUnits, 0);

  // The note after them has its gap again.
  EXPECT_EQ(dlg.WriteNotePair(240, 60, 72, -2, 25), 38);
  EXPECT_EQ(Bytes(0, 25, 38), "00 E0 00 40 06 90 3C 40 81 6A 80 3C 40");
}

// '4d(4d4r)4m': the group's first note keeps the gap of the note before it, the later ones have none,
// the note after the group has it again.
TEST_F(EncoderTest, LegatoGroupAndTheNoteAfterIt) {
  struct Step {
    int legato;
    int gapBefore;  // s_gapTicks as the note finds it
    int d1;
    int gapAfter;
  };
  const Step steps[] = {{0, 0, 6, 6}, {1, 6, 6, 0}, {1, 0, 0, 0}, {0, 0, 6, 6}};
  int pos = 0;
  for (const Step& step : steps) {
    EXPECT_EQ(s_gapTicks, step.gapBefore);
    dlg.m_legato = step.legato;
    const int next = dlg.WriteNotePair(240, 60, 72, 0, pos);
    ASSERT_EQ(next, pos + 13);
    EXPECT_EQ(dlg.m_trackBuf[0][pos + 4], step.d1);
    EXPECT_EQ(dlg.m_trackBuf[1][pos + 4], step.d1);
    EXPECT_EQ(Bytes(0, pos + 8, pos + 10), step.d1 == 6 ? "81 6A" : "81 70");
    EXPECT_EQ(s_gapTicks, step.gapAfter);
    pos = next;
  }
  // Both tracks hold the same events but for channel and key.
  const Decoded first = Decode(dlg.m_trackBuf[0], pos), second = Decode(dlg.m_trackBuf[1], pos);
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_EQ(first.deltas, second.deltas);
  ASSERT_EQ(first.events.size(), 12u);
  ASSERT_EQ(second.events.size(), 12u);
  for (size_t i = 0; i < first.events.size(); ++i) {
    const auto& e0 = first.events[i];
    const auto& e1 = second.events[i];
    EXPECT_EQ(e0[0] + 1, e1[0]) << i;
    EXPECT_EQ(e0[1] == 60 ? 72 : e0[1], e1[1]) << i;
    EXPECT_EQ(e0[2], e1[2]) << i;
  }
}

TEST_F(EncoderTest, AGroupThatOpensTheRunStartsWithoutAGap) {
  dlg.m_legato = 1;  // s_gapTicks is 0 at program start and no note came before
  EXPECT_EQ(dlg.WriteNotePair(240, 60, 60, 0, 0), 13);
  EXPECT_EQ(dlg.m_trackBuf[0][4], 0);
}

TEST_F(EncoderTest, ANoteThatWouldPassTheLastByteIsNotWritten) {
  dlg.m_kudumDone = 1;
  dlg.m_graceUnits = -1;
  EXPECT_EQ(dlg.WriteNotePair(240, 60, 72, 0, kTrackBufSize - 12), -1);  // 13 bytes, 12 places
  EXPECT_EQ(dlg.WriteNotePair(16390, 60, 72, 0, kTrackBufSize - 13), -1);
  EXPECT_EQ(dlg.WriteNotePair(240, 60, 72, 0, kTrackBufSize), -1);
  EXPECT_EQ(dlg.WriteNotePair(240, 60, 72, 0, -1), -1);
  EXPECT_TRUE(Untouched(0));
  EXPECT_TRUE(Untouched(1));
  EXPECT_EQ(dlg.m_kudumDone, 1);  // a note not written leaves the state as it was
  EXPECT_EQ(dlg.m_graceUnits, -1);

  EXPECT_EQ(dlg.WriteNotePair(240, 60, 72, 0, kTrackBufSize - 13), kTrackBufSize);
  EXPECT_EQ(Bytes(0, kTrackBufSize - 13, kTrackBufSize), "00 E0 00 40 00 90 3C 40 81 70 80 3C 40");
  EXPECT_EQ(Bytes(1, kTrackBufSize - 13, kTrackBufSize), "00 E1 00 40 00 91 48 40 81 70 81 48 40");
  EXPECT_EQ(dlg.WriteNotePair(120, 0, 0, 0, kTrackBufSize - 12), kTrackBufSize);  // 12 bytes just fit
  EXPECT_EQ(dlg.WriteNotePair(0, 0, 0, 0, kTrackBufSize), -1);
}

TEST_F(EncoderTest, WriteNoteKeepsToTheMelodyTracksAndTheBuffer) {
  EXPECT_EQ(dlg.WriteNote(240, 60, 0, kTrackBufSize - 12, 0), -1);
  EXPECT_EQ(dlg.WriteNote(240, 60, 0, 0, 2), -1);
  EXPECT_EQ(dlg.WriteNote(240, 60, 0, 0, -1), -1);
  EXPECT_TRUE(Untouched(0));
  EXPECT_TRUE(Untouched(2));
  EXPECT_EQ(dlg.WriteNote(240, 60, 0, kTrackBufSize - 13, 1), kTrackBufSize);
}

}  // namespace
