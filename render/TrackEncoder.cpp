// The track event encoder: delta times, and each note or rest as a pitch bend, a start event and an
// end event, in the melody buffers (0 and 1) that the MIDI file writer later copies byte for byte.
#include "TrackEncoder.h"

#include <array>

#include "app/NuvDlg.h"
#include "score/Pitch.h"

// Ticks of silence between a note's start and its note-on: 6, or 0 inside a legato group after its first
// note. It lives for the whole run, so a rendering starts with the gap the previous one left.
int s_gapTicks = 0;

namespace {

constexpr int kGraceVelocity = 32;
constexpr int kNoteVelocity = 64;
constexpr int kNoteGap = 6;

bool Fits(int pos, int size, int track) {
  return track >= 0 && track < 4 && pos >= 0 && pos <= kTrackBufSize - size;
}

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

NoteDeltas DeltasOf(int ticks, int graceUnits) {
  // The gap never exceeds the note, and a length below 0 counts as 0: no delta is ever negative.
  const int length = ticks > 0 ? ticks : 0;
  const int wanted = graceUnits != 0 ? 0 : s_gapTicks;
  const int gap = wanted < 0 ? 0 : wanted < length ? wanted : length;
  return {gap, length - gap};
}

// Bend, start and end events of 3 bytes each, their deltas: 12 bytes below 128 ticks, 13 below 16384.
int NoteSize(NoteDeltas d) { return 9 + DeltaSize(0) + DeltaSize(d.gap) + DeltaSize(d.sounding); }

// The note's events into one melody buffer, whose room the caller has made sure of.
int PutNote(unsigned char* buf, int pos, int track, NoteDeltas d, int key, int bendByte, int velocity) {
  pos = PutDelta(buf, pos, 0);
  buf[pos++] = static_cast<unsigned char>(0xE0 + track);
  buf[pos++] = 0;
  buf[pos++] = static_cast<unsigned char>(bendByte);

  pos = PutDelta(buf, pos, d.gap);
  buf[pos++] = static_cast<unsigned char>((key != 0 ? 0x90 : 0x80) + track);
  buf[pos++] = static_cast<unsigned char>(key);
  buf[pos++] = static_cast<unsigned char>(velocity);

  pos = PutDelta(buf, pos, d.sounding);
  buf[pos++] = static_cast<unsigned char>(0x80 + track);
  buf[pos++] = static_cast<unsigned char>(key);
  buf[pos++] = static_cast<unsigned char>(velocity);
  return pos;
}

}  // namespace

int CNuvDlg::WriteDelta(int value, int pos, int track) {
  if (!Fits(pos, DeltaSize(value), track)) return -1;  // nothing at the buffer's end or beyond, nothing before 0
  return PutDelta(m_trackBuf[track], pos, value);
}

// One note (a rest when key is 0) on melody track 0 or 1; reads the articulation state, changes nothing
// of it. -1, and nothing written, when the note does not fit in the buffer.
int CNuvDlg::WriteNote(int ticks, int key, int bend, int pos, int track) {
  const NoteDeltas d = DeltasOf(ticks, m_graceUnits);
  if (track > 1 || !Fits(pos, NoteSize(d), track)) return -1;
  const int velocity = m_graceUnits > 0 ? kGraceVelocity : kNoteVelocity;
  return PutNote(m_trackBuf[track], pos, track, d, key, BendByte(bend), velocity);
}

// The same note for both instruments from one position; the articulation state advances once.
// -1, and neither buffer written, when the note does not fit.
int CNuvDlg::WriteNotePair(int ticks, int key0, int key1, int bend, int pos) {
  if (m_legato == 0) s_gapTicks = kNoteGap;

  const NoteDeltas d = DeltasOf(ticks, m_graceUnits);
  if (!Fits(pos, NoteSize(d), 0)) return -1;
  const int velocity = m_graceUnits > 0 ? kGraceVelocity : kNoteVelocity;
  const int bendByte = BendByte(bend);
  PutNote(m_trackBuf[0], pos, 0, d, key0, bendByte, velocity);
  pos = PutNote(m_trackBuf[1], pos, 1, d, key1, bendByte, velocity);

  if (m_graceUnits < 0) m_graceUnits = 0;
  m_kudumDone = 0;
  if (m_legato == 1) s_gapTicks = 0;
  return pos;
}
