// What the track event encoder shares with the other writers of the event buffers.
#pragma once

// Bytes that WriteDelta takes for `value`: 1 below 128, 2 below 16384. A negative delta cannot be told
// in a MIDI file: it counts as 0, here and in WriteDelta.
constexpr int DeltaSize(int value) {
  int size = 1;
  for (unsigned rest = value > 0 ? static_cast<unsigned>(value) >> 7 : 0; rest != 0; rest >>= 7) ++size;
  return size;
}

// Writes `value` at buf[pos] as WriteDelta does, without looking at the room: for the writers of a
// whole note or bar, who have made sure of it. Returns the position after it.
inline int PutDelta(unsigned char* buf, int pos, int value) {
  // Variable-length quantity: 7-bit groups, most significant first, bit 7 set on all but the last.
  const unsigned rest = value > 0 ? static_cast<unsigned>(value) : 0;
  for (int shift = 7 * (DeltaSize(value) - 1); shift > 0; shift -= 7)
    buf[pos++] = static_cast<unsigned char>((rest >> shift & 0x7F) | 0x80);
  buf[pos++] = static_cast<unsigned char>(rest & 0x7F);
  return pos;
}
