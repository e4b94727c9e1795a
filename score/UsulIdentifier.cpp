// Usul identification: turns the scanner's one or two measure values into time values, each in the
// denominator of its own time signature, and finds each one's family in the catalogue.
#include "UsulIdentifier.h"

#include <cstdint>

namespace {

// 32-bit signed arithmetic: a product past the range wraps instead of being undefined.
int Multiply(int a, int b) { return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b)); }

// One usul's measure value into its catalogue index; false, with the fault told, when it has none.
bool Identify(const BarTable& bars, int which, int meterDen, UsulIdentification& result) {
  IdentifiedUsul& usul = result.usuls[which - 1];
  usul.stageValue = Multiply(usul.stageValue, meterDen);
  if (usul.stageValue % 128 != 0) {
    result.fault = UsulFault::BrokenBeat;
    result.faultUsul = which;
    result.faultLocation = ErrorLocation(bars, which);
    return false;
  }
  usul.stageValue /= 128;
  const UsulFamily family = FindUsulFamily(usul.stageValue);
  if (family.first < 0) {
    result.fault = UsulFault::UnknownUsul;
    result.faultUsul = which;
    result.faultLocation = ErrorLocation(bars, which);
    result.faultTimeValue = usul.stageValue;
    return false;
  }
  usul.family = family;
  usul.stageValue = family.first;
  return true;
}

}  // namespace

std::optional<TrailerMeter> SecondMeter(const NoteFile& note) {
  const std::optional<TrailerMeter>& meter = note.trailer.meter2;
  if (!meter || meter->num < 1) return std::nullopt;
  for (int den = 1; den <= 64; den *= 2)
    if (meter->den == den) return meter;
  return std::nullopt;
}

int UsulDenominator(const NoteFile& note, int which) {
  const std::optional<TrailerMeter> second = which == 2 ? SecondMeter(note) : std::nullopt;
  return second ? second->den : note.meterDen;
}

UsulIdentification IdentifyUsuls(const BarTable& bars, int meterDen, int secondDen) {
  UsulIdentification result;
  result.usuls[0].stageValue = bars.measure1;
  result.usuls[1].stageValue = bars.measure2;
  if (bars.measure1 < 0) {
    result.fault = UsulFault::NoMeasure;
    result.faultLocation = ErrorLocation(bars, 0);
    return result;
  }
  if (!Identify(bars, 1, meterDen, result)) return result;
  if (bars.measure2 >= 0) Identify(bars, 2, secondDen, result);
  return result;
}
