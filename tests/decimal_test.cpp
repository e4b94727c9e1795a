// The score readers' decimal numbers: the same double as std::from_chars gives for every text it
// takes whole, in the exact short path and in the long one; refused what is no number, or none a
// double holds.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "import/Decimal.h"

namespace {

// The double the C++ library reads from the whole text, as bits, and whether it read it.
bool Reference(const std::string& text, uint64_t& bits) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  std::memcpy(&bits, &value, sizeof bits);
  return true;
}

void ExpectSameAsReference(const std::string& text) {
  uint64_t expected = 0;
  ASSERT_TRUE(Reference(text, expected)) << text;
  double value = 12345;
  ASSERT_TRUE(ParseDecimal(text, value)) << text;
  uint64_t got = 0;
  std::memcpy(&got, &value, sizeof got);
  EXPECT_EQ(got, expected) << text << " gave " << value;
}

TEST(ParseDecimal, GivesTheCorrectlyRoundedDouble) {
  const char* const kCases[] = {"0",
                                "-0",
                                "1",
                                "-1",
                                "0.25",
                                "-1.5",
                                "480",
                                "3e2",
                                "3E+2",
                                "2.5e-3",
                                ".5",
                                "5.",
                                "007.50",
                                "0.1",
                                "0.3",
                                "1.0000000000000002",
                                "9007199254740992",
                                "9007199254740993",
                                "9007199254740995",
                                "123456789012345678901234567890",
                                "0.000000000000000000000000001",
                                "1e22",
                                "1e23",
                                "4.35e-22",
                                "1.7976931348623157e308",
                                "2.2250738585072014e-308",
                                "0.30000000000000004",
                                "1.00000000000000000000",
                                "22.222222222222222222222",
                                "1e-5",
                                "0.0000000000000000000000000000000000000000001e40"};
  for (const char* text : kCases) ExpectSameAsReference(text);
}

// Numbers as a score writes them and as a program prints them: up to 17 significant digits, with
// and without an exponent, any size a double holds.
TEST(ParseDecimal, GivesTheSameAsTheLibraryOnManyNumbers) {
  std::mt19937_64 random(18);
  std::uniform_real_distribution<double> exponent(-300, 300);
  char text[64];
  for (int i = 0; i < 20000; ++i) {
    const double x = std::pow(10.0, exponent(random)) * ((random() & 1) ? -1 : 1);
    const int digits = 1 + static_cast<int>(random() % 17);
    std::snprintf(text, sizeof text, (i & 1) ? "%.*e" : "%.*f", digits, x);
    if (std::strlen(text) >= sizeof text - 1) continue;  // %f of a large number: cut, no test
    ExpectSameAsReference(text);
    const uint64_t small = random() % 100000;
    std::snprintf(text, sizeof text, "%llu.%0*llu", static_cast<unsigned long long>(small / 1000), 3,
                  static_cast<unsigned long long>(small % 1000));
    ExpectSameAsReference(text);
  }
}

TEST(ParseDecimal, RefusesWhatIsNoFiniteNumberAndLeavesTheValue) {
  const char* const kCases[] = {"",     "-",   ".",   "-.",    "+1",     "1,5",    "1.2.3", " 1",
                                "1 ",   "e5",  "1e",  "1e+",   "1e-",    "1x",     "0x10",  "inf",
                                "-inf", "nan", "--1", "1e400", "-1e400", "1e-400", "1..",   "١"};
  for (const char* text : kCases) {
    double value = 7;
    EXPECT_FALSE(ParseDecimal(text, value)) << text;
    EXPECT_EQ(value, 7) << text;
  }
}

}  // namespace
