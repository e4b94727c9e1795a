// What the renderer keeps for its walk alone, between bars and between presses: the place in the
// repeats and the kudüm cycle rendered last for each usul. Only the renderer and the walk include it.
#pragma once

#include "PlayTimeline.h"

// How a volta group's first ending closes: right before a '}', before the alternative ending's
// '[' (which runs to a '!'), or otherwise. The values are the ones the walk has always stored.
enum class VoltaKind { BeforeRepeatEnd = 0, BeforeAlternative = 1, Open = 2 };

// Where the repeats, voltas, segno and coda have brought the walk. -1: not met yet.
struct RepeatState {
  int codaPos = -1;
  int toCodaPos = -1;
  int repeatStart = 0;
  int voltaLevel = -1;  // -1, or 0 or 1: the innermost open volta group
  int voltaStart[2] = {};
  int voltaResume[2] = {};
  VoltaKind voltaKind[2] = {};
  int segnoPos = -1;
  int dsReturnPos = -1;
  int segnoRepeatStart = -1;
};

// The cycle rendered last for one of the piece's two usuls: its bytes in both kudüm buffers and its
// strokes as the timeline keeps them, with what it was rendered from. Every bar of an usul at one
// duration unit has the same bytes, so the bars after the first are copied from here, also where the
// bars change usul one after another; a bar at another unit length is rendered anew and kept instead.
struct KudumCycle {
  static constexpr int kMaxStrokes = 128;
  int usul = -1;  // catalogue index of the usul; -1: none kept
  int unitTicks = 0, meterDen = 0;
  int size[2] = {};                               // bytes in buffers 2 and 3
  unsigned char bytes[2][16 * kMaxStrokes] = {};  // 16 bytes at most for each stroke
  int strokeCount = 0;                            // strokes in the timeline
  PlayTimeline::CycleStroke strokes[kMaxStrokes] = {};
  PlayTimeline::HeldCycle held;  // where the timeline of this walk holds them

  bool Holds(int index, int unit, int den) const { return usul == index && unitTicks == unit && meterDen == den; }
};
