// The bar table the measure scanner builds from the note text: where each bar symbol stands and
// which of the piece's two usuls its bar is in, with the piece's measure values.
#pragma once

#include "NoteFile.h"

constexpr int kMaxBars = 200;

struct BarTable {
  int pos[kMaxBars] = {};   // per bar symbol: its position in the note text
  int usul[kMaxBars] = {};  // per bar symbol: 1 or 2, the usul of the bar
  int count = 0;
  // Measure value in 128ths of a whole note; after identification, the first catalogue index of
  // its family. -1 when the piece has none (usul1: when its measures could not be told).
  int usul1 = 0;
  int usul2 = 0;
};

// Sums the durations between bar symbols into the bar table, with the piece's first two distinct
// measure values in usul1 and usul2. A third distinct value ends the scan with usul1 = -1.
void ScanMeasures(const NoteFile& note, BarTable& bars);

// Whether the segno or to-coda mark at pos ends a measure: only where a bar line follows it, past
// the "@" of the text's end.
bool MarkCloses(const NoteFile& note, int pos);

// Where the identification's message points: for 0, the position of the last bar symbol (0 when
// there is none); for 1 or 2, the first bar entry of that usul (the bar count when there is none).
int ErrorLocation(const BarTable& bars, int which);

// The bar entry of the bar symbol at textPos, or -1 when no entry is there.
int BarAt(const BarTable& bars, int textPos);
