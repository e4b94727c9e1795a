// Windows code page 1254, the note files' own, and UTF-8, what the program shows: letter by letter.
#include "score/CodePage.h"

#include <array>

namespace {

// Code page 1254 from 0x80 to 0x9F, 0 where it has no character.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0,      0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178,
};

// From 0xA0 on the code page is Latin-1 but for these six Turkish letters.
struct TurkishLetter {
  unsigned char byte;
  char32_t letter;
};
constexpr TurkishLetter kTurkishLetters[] = {
    {0xD0, 0x011E}, {0xDD, 0x0130}, {0xDE, 0x015E}, {0xF0, 0x011F}, {0xFD, 0x0131}, {0xFE, 0x015F},
};

}  // namespace

char32_t LetterOfCp1254(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte < 0xA0) return kHighControls[byte - 0x80];
  for (const TurkishLetter& turkish : kTurkishLetters)
    if (turkish.byte == byte) return turkish.letter;
  return byte;
}

std::optional<unsigned char> Cp1254ByteOf(char32_t letter) {
  if (letter < 0x80) return static_cast<unsigned char>(letter);
  for (const TurkishLetter& turkish : kTurkishLetters) {
    if (turkish.letter == letter) return turkish.byte;
    if (turkish.byte == letter) return std::nullopt;  // the Latin-1 letter the code page replaced
  }
  if (letter >= 0xA0 && letter <= 0xFF) return static_cast<unsigned char>(letter);
  for (size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == letter) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t letter) {
  if (letter < 0x80) {
    out += static_cast<char>(letter);
  } else if (letter < 0x800) {
    out += static_cast<char>(0xC0 | (letter >> 6));
    out += static_cast<char>(0x80 | (letter & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (letter >> 12));
    out += static_cast<char>(0x80 | ((letter >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (letter & 0x3F));
  }
}

// The letters of a UTF-8 text; nothing when it is none.
std::optional<std::vector<char32_t>> Utf8Letters(std::string_view text) {
  std::vector<char32_t> letters;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const int more = lead < 0x80             ? 0
                     : (lead & 0xE0) == 0xC0 ? 1
                     : (lead & 0xF0) == 0xE0 ? 2
                     : (lead & 0xF8) == 0xF0 ? 3
                                             : -1;
    if (more < 0 || text.size() - i <= static_cast<size_t>(more)) return std::nullopt;
    char32_t letter = more == 0 ? lead : lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      letter = (letter << 6) | (next & 0x3F);
    }
    // The shortest form only, as a decoder that is not fooled takes it.
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (letter < kLeast[more] || letter > 0x10FFFF) return std::nullopt;
    letters.push_back(letter);
    i += static_cast<size_t>(more) + 1;
  }
  return letters;
}

std::string Utf8OfCp1254(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const char32_t letter = LetterOfCp1254(static_cast<unsigned char>(c));
    AppendUtf8(out, letter ? letter : U'\uFFFD');
  }
  return out;
}
