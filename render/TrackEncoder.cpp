// The track event encoder: delta times, and each note or rest as a pitch bend, a start event and an
// end event, in the melody buffers (0 and 1) that the MIDI file writer later copies byte for byte.
#include "TrackEncoder.h"

#include <array>
#include <climits>

#include "Renderer.h"
#include "score/Pitch.h"

namespace {

constexpr int kGraceVelocity = 32;
constexpr int kNoteVelocity = 64;
constexpr int kNoteGap = 6;

bool Fits(int pos, int size, int track) { return track >= 0 && track < 4 && pos >= 0 && pos <= kTrackBufSize - size; }

// Bends beyond the table are worked out at run time, product and sum each through a volatile double,
// so neither is fused nor kept wider: an extended-precision intermediate would make bends 5, -5 and -15
// one step off (67, 62, 55 instead of 68, 61, 54).
int BendByte(int bend) {
  if (bend >= kBendTableLow && bend < kBendTableLow + 256) return kBendBytes[bend - kBendTableLow];
  volatile double scaled = 0.7 * bend;
  volatile double shifted = scaled + 0.5;
  return BendByteOf(shifted);
}

// The two deltas of a note from the articulation state: the sounding part starts `gap` after the note's
// start and lasts the rest of it.
struct NoteDeltas {
  int gap;
  int sounding;
};

NoteDeltas DeltasOf(int ticks, const Articulation& articulation) {
  // The gap never exceeds the note, and a length below 0 counts as 0: no delta is ever negative.
  const int length = ticks > 0 ? ticks : 0;
  const int wanted = articulation.graceUnits != 0 ? 0 : articulation.gapTicks;
  const int gap = wanted < 0 ? 0 : wanted < length ? wanted : length;
  return {gap, length - gap};
}

// A delta into a note's bytes as PutDelta writes it: the one or two bytes of nearly every delta
// without its loop over the 7-bit groups.
unsigned char* PutNoteDelta(unsigned char* out, int value) {
  const unsigned rest = value > 0 ? static_cast<unsigned>(value) : 0;
  if (rest >= 16384) return out + PutDelta(out, 0, value);
  if (rest >= 128) *out++ = static_cast<unsigned char>(0x80 | rest >> 7);
  *out++ = static_cast<unsigned char>(rest & 0x7F);
  return out;
}

// Bend, start and end events of 3 bytes each, their deltas: 12 bytes below 128 ticks, 13 below 16384.
int NoteSize(NoteDeltas d) { return 9 + DeltaSize(0) + DeltaSize(d.gap) + DeltaSize(d.sounding); }

// Whether the note fits from pos; its size is worked out only near the buffer's end, where the
// largest note might not.
constexpr int kLargestNote = 9 + DeltaSize(0) + 2 * DeltaSize(INT_MAX);
bool NoteFits(int pos, NoteDeltas d, int track) {
  if (pos >= 0 && pos <= kTrackBufSize - kLargestNote) return track >= 0 && track < 4;
  return Fits(pos, NoteSize(d), track);
}

// The note's events into one melody buffer, whose room the caller has made sure of.
int PutNote(unsigned char* buf, int pos, int track, NoteDeltas d, int key, int bendByte, int velocity) {
  unsigned char* out = buf + pos;
  *out++ = 0;  // the bend's delta
  *out++ = static_cast<unsigned char>(0xE0 + track);
  *out++ = 0;
  *out++ = static_cast<unsigned char>(bendByte);

  out = PutNoteDelta(out, d.gap);
  *out++ = static_cast<unsigned char>((key != 0 ? 0x90 : 0x80) + track);
  *out++ = static_cast<unsigned char>(key);
  *out++ = static_cast<unsigned char>(velocity);

  out = PutNoteDelta(out, d.sounding);
  *out++ = static_cast<unsigned char>(0x80 + track);
  *out++ = static_cast<unsigned char>(key);
  *out++ = static_cast<unsigned char>(velocity);
  return static_cast<int>(out - buf);
}

// The note's events into both melody buffers from one position, whose room the caller has made sure
// of: the same deltas, bend and velocity, each buffer its own channel and key. Written in one pass
// with the deltas' bytes worked out once, where two PutNote calls took most of the walk's time.
int PutNotePair(unsigned char* __restrict buf0, unsigned char* __restrict buf1, int pos, NoteDeltas d, int key0,
                int key1, int bendByte, int velocity) {
  const auto gap = static_cast<unsigned>(d.gap), sounding = static_cast<unsigned>(d.sounding);
  if (gap >= 16384 || sounding >= 16384) {
    PutNote(buf0, pos, 0, d, key0, bendByte, velocity);
    return PutNote(buf1, pos, 1, d, key1, bendByte, velocity);
  }
  const auto bendValue = static_cast<unsigned char>(bendByte), velocityValue = static_cast<unsigned char>(velocity);
  const auto keyByte0 = static_cast<unsigned char>(key0), keyByte1 = static_cast<unsigned char>(key1);
  unsigned char* a = buf0 + pos;
  unsigned char* b = buf1 + pos;
  a[0] = b[0] = 0;  // the bend's delta
  a[1] = 0xE0;
  b[1] = 0xE1;
  a[2] = b[2] = 0;
  a[3] = b[3] = bendValue;
  int at = 4;
  if (gap >= 128) {
    a[at] = b[at] = static_cast<unsigned char>(0x80 | gap >> 7);
    ++at;
  }
  a[at] = b[at] = static_cast<unsigned char>(gap & 0x7F);
  a[at + 1] = key0 != 0 ? 0x90 : 0x80;
  b[at + 1] = key1 != 0 ? 0x91 : 0x81;
  a[at + 2] = keyByte0;
  b[at + 2] = keyByte1;
  a[at + 3] = b[at + 3] = velocityValue;
  at += 4;
  if (sounding >= 128) {
    a[at] = b[at] = static_cast<unsigned char>(0x80 | sounding >> 7);
    ++at;
  }
  a[at] = b[at] = static_cast<unsigned char>(sounding & 0x7F);
  a[at + 1] = 0x80;
  b[at + 1] = 0x81;
  a[at + 2] = keyByte0;
  b[at + 2] = keyByte1;
  a[at + 3] = b[at + 3] = velocityValue;
  return pos + at + 4;
}

}  // namespace

int Renderer::WriteDelta(int value, int pos, int track) {
  if (!Fits(pos, DeltaSize(value), track)) return -1;  // nothing at the buffer's end or beyond, nothing before 0
  return PutDelta(tracks.bytes[track], pos, value);
}

int Renderer::WriteNote(int ticks, int key, int bend, int pos, int track) {
  const NoteDeltas d = DeltasOf(ticks, articulation);
  if (track > 1 || !NoteFits(pos, d, track)) return -1;
  const int velocity = articulation.graceUnits > 0 ? kGraceVelocity : kNoteVelocity;
  return PutNote(tracks.bytes[track], pos, track, d, key, BendByte(bend), velocity);
}

int Renderer::WriteNotePair(int ticks, int key0, int key1, int bend, int pos) {
  if (!articulation.legato) articulation.gapTicks = kNoteGap;

  const NoteDeltas d = DeltasOf(ticks, articulation);
  if (!NoteFits(pos, d, 0)) return -1;
  const int velocity = articulation.graceUnits > 0 ? kGraceVelocity : kNoteVelocity;
  const int bendByte = BendByte(bend);
  pos = PutNotePair(tracks.bytes[0], tracks.bytes[1], pos, d, key0, key1, bendByte, velocity);

  if (articulation.graceUnits < 0) articulation.graceUnits = 0;
  articulation.kudumDone = false;
  if (articulation.legato) articulation.gapTicks = 0;
  return pos;
}
