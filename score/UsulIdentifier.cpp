// Usul identification: turns the scanner's one or two measure values into time values and finds
// each one's family in the catalogue.
#include "UsulIdentifier.h"

#include <cstdint>

namespace {

// 32-bit signed arithmetic: a product past the range wraps instead of being undefined.
int Multiply(int a, int b) { return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b)); }

// One usul's measure value into its catalogue index; false, with the fault told, when it has none.
bool Identify(const BarTable& bars, int& usul, int which, int meterDen, UsulFamily& family,
              UsulIdentification& result) {
  usul = Multiply(usul, meterDen);
  if (usul % 128 != 0) {
    result.fault = UsulFault::BrokenBeat;
    result.faultUsul = which;
    result.faultLocation = ErrorLocation(bars, which);
    return false;
  }
  usul /= 128;
  family = FindUsulFamily(usul);
  if (family.first < 0) {
    result.fault = UsulFault::UnknownUsul;
    result.faultUsul = which;
    result.faultLocation = ErrorLocation(bars, which);
    result.faultTimeValue = usul;
    return false;
  }
  usul = family.first;
  return true;
}

}  // namespace

UsulIdentification IdentifyUsuls(BarTable& bars, int meterDen) {
  UsulIdentification result;
  if (bars.usul1 < 0) {
    result.fault = UsulFault::NoMeasure;
    result.faultLocation = ErrorLocation(bars, 0);
    return result;
  }
  if (!Identify(bars, bars.usul1, 1, meterDen, result.family1, result)) return result;
  if (bars.usul2 >= 0) Identify(bars, bars.usul2, 2, meterDen, result.family2, result);
  return result;
}
