// The score readers' decimal numbers: a short one exactly with one multiplication or division,
// any other through strtod_l in the C locale.
#include "import/Decimal.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr uint64_t kMaxExactMantissa = uint64_t{1} << 53;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// strtod in the C locale, whose decimal point is '.': made once, kept for the program's life.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

}  // namespace

bool ParseDecimal(std::string_view text, double& value) {
  size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  // The significant digits as a whole number while it stays exact, and the power of ten they stand at.
  uint64_t mantissa = 0;
  int exponent = 0, digits = 0;
  bool exact = true, point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    ++digits;
    if (mantissa <= (kMaxExactMantissa - 9) / 10)
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
    else if (c != '0' || !point)
      exact = false;  // more digits than a double holds exactly: strtod rounds them
    else
      continue;  // a trailing zero after the point changes nothing
    if (point) --exponent;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool minus = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == text.size() || !IsDigit(text[i])) return false;
    int written = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
      if (written < 100000) written = written * 10 + (text[i] - '0');
    exponent += minus ? -written : written;
  }
  if (i != text.size()) return false;

  if (exact && mantissa <= kMaxExactMantissa && exponent >= -kMaxExactPower && exponent <= kMaxExactPower) {
    // Both operands exact, so the one rounding of the operation is the correct one.
    const double m = static_cast<double>(mantissa);
    const double result = exponent < 0 ? m / kExactPowers[-exponent] : m * kExactPowers[exponent];
    value = negative ? -result : result;
    return true;
  }
  const locale_t c = CLocale();
  if (!c) return false;
  const std::string copy(text);  // strtod_l wants the text to end there
  char* end = nullptr;
  errno = 0;
  const double result = strtod_l(copy.c_str(), &end, c);
  if (errno == ERANGE || end != copy.c_str() + copy.size() || !std::isfinite(result)) return false;
  value = result;
  return true;
}
