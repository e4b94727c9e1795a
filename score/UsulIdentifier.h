// Usul identification: the scanner's one or two measure values become time values, each one's
// family in the catalogue, and the first catalogue index of that family. The result is a value of
// its own; the bar table keeps the measures.
#pragma once

#include <optional>

#include "BarTable.h"
#include "Score.h"
#include "UsulCatalogue.h"

// Why a piece's usuls could not be told, in the order the identification looks.
enum class UsulFault {
  None,
  NoMeasure,    // no measure value, or a third distinct one
  BrokenBeat,   // a measure that is no whole number of beats
  UnknownUsul,  // a number of beats that no usul has
};

// What the identification made of one of the piece's two measure values.
struct IdentifiedUsul {
  // The last stage it reached, also when the next one failed: the measure value (-1: the piece has
  // none), its product with the denominator, the time value, then the first catalogue index of its
  // family. 0 before any identification.
  int stageValue = 0;
  UsulFamily family = {-1, 0};  // the catalogue entries its selector offers; empty unless found

  bool Found() const { return family.first >= 0; }
  // Beats of the denominator in one cycle of the family found; -1 unless found.
  int TimeValue() const { return Found() ? UsulCatalogue[static_cast<size_t>(family.first)].timeValue : -1; }
};

struct UsulIdentification {
  IdentifiedUsul usuls[2];  // the first usul and the second
  UsulFault fault = UsulFault::None;
  int faultUsul = 0;       // 1 or 2: the usul the fault is in (0 for NoMeasure)
  int faultLocation = 0;   // ErrorLocation of the fault
  int faultTimeValue = 0;  // for UnknownUsul: the time value no usul has

  // Whether the piece has a second usul to offer a selector for. A product with the denominator
  // past the range of an int, whose value came out below 0, counts as none.
  bool HasSecondUsul() const { return usuls[1].stageValue >= 0; }
};

// The usuls of the bar table's measure values: the first counted in beats of meterDen, the second in
// beats of secondDen.
UsulIdentification IdentifyUsuls(const BarTable& bars, int meterDen, int secondDen);
inline UsulIdentification IdentifyUsuls(const BarTable& bars, int meterDen) {
  return IdentifyUsuls(bars, meterDen, meterDen);
}

// The second usul's own time signature, where the note file's trailer gives one that is a time
// signature (meter2: a numerator of 1 or more over 1, 2, 4, … 64); none otherwise.
std::optional<TrailerMeter> SecondMeter(const NoteFile& note);

// The denominator the bars of usul `which` (1 or 2) count their beats in: the second usul's own
// (SecondMeter) for its bars, else the note file's.
int UsulDenominator(const NoteFile& note, int which);

// The usuls of the score's measure values, each in its own denominator.
inline UsulIdentification IdentifyUsuls(const Score& score) {
  return IdentifyUsuls(score.bars, UsulDenominator(score.note, 1), UsulDenominator(score.note, 2));
}
