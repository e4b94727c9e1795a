// Usul identification: the scanner's one or two measure values become time values, each one's
// family in the catalogue, and the first catalogue index of that family.
#pragma once

#include "BarTable.h"
#include "UsulCatalogue.h"

// Why a piece's usuls could not be told, in the order the identification looks.
enum class UsulFault {
  None,
  NoMeasure,    // no measure value, or a third distinct one
  BrokenBeat,   // a measure that is no whole number of beats
  UnknownUsul,  // a number of beats that no usul has
};

struct UsulIdentification {
  UsulFault fault = UsulFault::None;
  int faultUsul = 0;       // 1 or 2: the usul the fault is in (0 for NoMeasure)
  int faultLocation = 0;   // ErrorLocation of the fault
  int faultTimeValue = 0;  // for UnknownUsul: the time value no usul has
  UsulFamily family1 = {-1, 0};
  UsulFamily family2 = {-1, 0};  // stays empty when the piece has one usul
};

// Turns bars.usul1 and bars.usul2 into the first catalogue index of their family at meterDen.
// Each stage stays in the bar table also when the next one fails: the measure value, its product
// with the denominator, the time value, the catalogue index.
UsulIdentification IdentifyUsuls(BarTable& bars, int meterDen);
